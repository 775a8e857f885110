/** The product website, shown by the home link. */
export const WEBSITE_URL = 'https://atelier-mirl.fr/';
/** Its host name, as the failure notice gives it. */
export const WEBSITE_HOST = new URL(WEBSITE_URL).host;

/** The product website, reached from the home link. */
import { hostBridge } from './bridge';
import { HostCode } from './errors';

/** The product website. */
export const WEBSITE_URL = 'https://atelier-mirl.fr/';
/** Its host name, as the failure notice gives it. */
export const WEBSITE_HOST = new URL(WEBSITE_URL).host;

/**
 * Asks the desktop host to open the website in the system browser. Answers null when the host
 * confirmed (it answers exactly `null`), else the failure's code.
 */
export async function openWebsite(): Promise<string | null> {
  const bridge = hostBridge();
  if (!bridge) return HostCode.websiteUnavailable;
  try {
    return (await bridge.invoke('open_mirl_website')) === null ? null : HostCode.websiteUnconfirmed;
  } catch {
    return HostCode.websiteUnconfirmed;
  }
}

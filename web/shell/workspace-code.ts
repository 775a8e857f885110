/** The workspace's code, loaded in one piece while the library opens: the root view and what it draws. */
export { Root } from './root';
export { WORKSPACE_SLOTS } from './composition';

// Component-test helpers: the real workspace around a panel.
export { byLabel, byText, fillAndSubmit, mountWorkspace, step, testSlots, unmount } from './workspace';

/** Offline worker of the browser edition. */
const scope = self as unknown as { skipWaiting(): Promise<void>; addEventListener(t: string, f: (e: Event) => void): void };
scope.addEventListener('install', () => {
  void scope.skipWaiting();
});

// The other half of the host bridge, in a script world of its own that no
// page script can enter: the only place the host's message handler exists.
// It stamps each call with this run's token and the address of its frame,
// and turns the device secret into a key the page can use but never read.
(() => {
  'use strict';
  if (window !== window.top || location.protocol !== 'app:' || location.host !== 'localhost') return;
  const NONCE = '@MIRL_NONCE@';
  const TOKEN = '@MIRL_TOKEN@';
  const SECRET = '@MIRL_SECRET@';

  const handler = window.webkit.messageHandlers.mirl;
  const channel = new MessageChannel();
  const port = channel.port1;

  port.onmessage = (event) => {
    const text = event.data;
    if (typeof text !== 'string') return;
    const space = text.indexOf(' ');
    const id = Number(text.slice(0, space));
    const call = text.slice(space + 1);
    if (space < 1 || !Number.isSafeInteger(id) || !call.startsWith('{"command":')) return;
    const message = '{"token":"' + TOKEN + '","frame":' + JSON.stringify(location.href) + ',' + call.slice(1);
    handler.postMessage(message).then(
      (answer) => port.postMessage([id, true, String(answer)]),
      (error) => port.postMessage([id, false, error && typeof error.message === 'string' ? error.message : String(error)]),
    );
  };

  const handKey = (key) => port.postMessage(['key', key]);
  if (SECRET.length === 43) {
    const text = atob(SECRET.replace(/-/g, '+').replace(/_/g, '/') + '=');
    const bytes = new Uint8Array(32);
    for (let i = 0; i < 32; i++) bytes[i] = text.charCodeAt(i);
    crypto.subtle
      .importKey('raw', bytes, { name: 'AES-GCM' }, false, ['wrapKey', 'unwrapKey'])
      .then(handKey, () => handKey(null))
      .finally(() => bytes.fill(0));
  } else {
    handKey(null);
  }

  window.postMessage('mirl-bridge:' + NONCE, '*', [channel.port2]);
})();

// The host bridge as the page sees it: `__MIRL_HOST__.invoke(command, args)`,
// the device key and the name of the protection it has. Runs in the top frame
// before any page script, and keeps to the built-ins it captured here, so that
// nothing a later script changes on shared prototypes (toJSON, then, getters,
// setters on Array or Object) can see a call or alter it. The calls go through
// a private port to the bridge world, the only place that can reach the host.
(() => {
  'use strict';
  const NONCE = '@MIRL_NONCE@';
  const PROTECTION = '@MIRL_PROTECTION@';

  const apply = Reflect.apply;
  const ownKeys = Reflect.ownKeys;
  const getOwn = Object.getOwnPropertyDescriptor;
  const hasOwn = Object.prototype.hasOwnProperty;
  const create = Object.create;
  const freeze = Object.freeze;
  const defineProperty = Object.defineProperty;
  const isArray = Array.isArray;
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const PromiseOf = Promise;
  const addListener = EventTarget.prototype.addEventListener;
  const stopImmediately = Event.prototype.stopImmediatePropagation;
  const eventData = getOwn(MessageEvent.prototype, 'data').get;
  const eventPorts = getOwn(MessageEvent.prototype, 'ports').get;
  const portPost = MessagePort.prototype.postMessage;
  const setOnMessage = getOwn(MessagePort.prototype, 'onmessage').set;
  const self = globalThis;

  // Null-prototype tables: no inherited setter or getter runs on them.
  const queued = create(null);
  let queuedCount = 0;
  let sentCount = 0;
  const pending = create(null);
  let nextId = 0;
  let port = null;
  let deviceKey;
  let keyKnown = false;
  const keyWaiters = create(null);
  let keyWaiterCount = 0;

  // JSON text of a string. The captured JSON.stringify, given a string itself, reads no member
  // a page could replace (toJSON is looked up on objects only) and runs natively: a copy of tens
  // of megabytes crosses in milliseconds, where a loop over its characters held the page for
  // seconds. Lone surrogates come out escaped.
  const quote = (text) => stringify(text);

  // A command's arguments are flat: strings, numbers, booleans and null.
  // Getters are refused rather than run; anything nested is refused.
  const INVALID = {};
  const member = (value) => {
    if (value === null) return 'null';
    switch (typeof value) {
      case 'string':
        return quote(value);
      case 'boolean':
        return value ? 'true' : 'false';
      case 'number':
        return value === value && value !== Infinity && value !== -Infinity ? '' + value : INVALID;
      case 'undefined':
        return undefined;
      default:
        return INVALID;
    }
  };
  const record = (args) => {
    if (args === undefined) return '{}';
    if (args === null || typeof args !== 'object' || isArray(args)) return INVALID;
    const keys = ownKeys(args);
    let out = '{';
    let first = true;
    for (let i = 0; i < keys.length; i++) {
      const key = keys[i];
      if (typeof key !== 'string') continue;
      const descriptor = getOwn(args, key);
      if (descriptor === undefined || !descriptor.enumerable) continue;
      if (!apply(hasOwn, descriptor, ['value'])) return INVALID;
      const text = member(descriptor.value);
      if (text === INVALID) return INVALID;
      if (text === undefined) continue;
      out += (first ? '' : ',') + quote(key) + ':' + text;
      first = false;
    }
    return out + '}';
  };

  const send = (text) => {
    if (port === null) {
      queued[queuedCount++] = text;
      return;
    }
    apply(portPost, port, [text]);
  };

  const settleKey = (key) => {
    if (keyKnown) return;
    keyKnown = true;
    deviceKey = key;
    for (let i = 0; i < keyWaiterCount; i++) keyWaiters[i](key);
  };

  const onAnswer = (event) => {
    const data = apply(eventData, event, []);
    if (!isArray(data)) return;
    if (data[0] === 'key') {
      settleKey(data[1] instanceof CryptoKey ? data[1] : null);
      return;
    }
    const call = pending[data[0]];
    if (call === undefined) return;
    delete pending[data[0]];
    if (data[1] !== true) {
      call.reject(typeof data[2] === 'string' ? data[2] : 'Invalid bridge answer');
      return;
    }
    let result;
    try {
      result = parse(data[2]);
    } catch {
      call.reject('Invalid bridge answer');
      return;
    }
    call.resolve(result);
  };

  // The bridge world hands its port over once, tagged with this run's nonce;
  // this listener runs before any the page adds and keeps the event to itself.
  const onPort = (event) => {
    if (port !== null || !event.isTrusted || apply(eventData, event, []) !== 'mirl-bridge:' + NONCE) return;
    const ports = apply(eventPorts, event, []);
    if (ports.length !== 1) return;
    apply(stopImmediately, event, []);
    port = ports[0];
    apply(setOnMessage, port, [onAnswer]);
    while (sentCount < queuedCount) {
      apply(portPost, port, [queued[sentCount]]);
      delete queued[sentCount++];
    }
  };
  apply(addListener, self, ['message', onPort, true]);

  const invoke = (command, args) =>
    new PromiseOf((resolve, reject) => {
      if (typeof command !== 'string') {
        reject('Invalid command name');
        return;
      }
      const body = record(args);
      if (body === INVALID) {
        reject('Invalid arguments for command ' + command);
        return;
      }
      const id = nextId++;
      const call = create(null);
      call.resolve = resolve;
      call.reject = reject;
      pending[id] = call;
      send(id + ' {"command":' + quote(command) + ',"arguments":' + body + '}');
    });

  // A fresh promise per call: what one caller does to its promise reaches no other.
  const key = () =>
    new PromiseOf((resolve) => {
      if (keyKnown) resolve(deviceKey);
      else keyWaiters[keyWaiterCount++] = resolve;
    });

  defineProperty(self, '__MIRL_HOST__', {
    value: freeze({ invoke, deviceKey: key, keyProtection: PROTECTION }),
    writable: false,
    configurable: false,
  });
})();

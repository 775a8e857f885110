/** Standalone recovery reader page script. */
const statusLine = document.getElementById('status');
if (statusLine) statusLine.dataset.ready = 'true';

export {};

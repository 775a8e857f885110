/** Standalone recovery reader page script. */
const status = document.getElementById('status');
if (status) status.dataset.ready = 'true';

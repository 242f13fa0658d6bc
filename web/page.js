'use strict';
// The page: each action calls the module on the file's bytes, as permatool runs on a file.
const $ = (id) => document.getElementById(id);
let tool = null;  // the module, once loaded

// Runs permatool's words `args` (FILE stands for the file) on `bytes`.
function call(bytes, args) {
  const data = tool._page_alloc(bytes.length);
  tool.HEAPU8.set(bytes, data);
  const line = args.join('\n');
  const size = tool.lengthBytesUTF8(line) + 1;
  const text = tool._page_alloc(size);
  tool.stringToUTF8(line, text, size);
  const r = tool._page_call(data, bytes.length, text);
  tool._page_free(data);
  tool._page_free(text);
  const reply = {
    status: tool._page_status(r),
    out: tool.UTF8ToString(tool._page_out(r)),
    err: tool.UTF8ToString(tool._page_err(r)),
  };
  const n = tool._page_bytes_size(r);
  reply.bytes = n ? tool.HEAPU8.slice(tool._page_bytes(r), tool._page_bytes(r) + n) : null;
  tool._page_release(r);
  return reply;
}

async function open(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const reply = call(bytes, ['check', file.name]);
  $('verdict').textContent = reply.out + reply.err;
  $('image').hidden = false;
  document.body.dataset.ready = 'result';
}

$('file').addEventListener('change', (e) => {
  if (e.target.files.length) open(e.target.files[0]);
});
const drop = $('drop');
drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.files.length) open(e.dataTransfer.files[0]);
});

createPermatool().then((m) => { tool = m; document.body.dataset.ready = 'yes'; });

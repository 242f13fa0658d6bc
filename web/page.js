'use strict';
// The page: every action runs permatool's core on the file's bytes, as permatool runs on a
// file; every word about the image comes from the core. Nothing is sent anywhere.
const $ = (id) => document.getElementById(id);
const UNITS_KEY = 'permatool-units';
let tool = null;  // the module, once loaded
// The file as opened, as changed so far, and as last downloaded; `opened` is the core's view
// of it as opened.
let file = null;  // {name, original, bytes, downloaded, opened, changes: [lines]}
let units = 'metric';

// ---- Calls into the module -------------------------------------------------------------

function withBytes(bytes, use) {
  const at = tool._page_alloc(bytes.length);
  tool.HEAPU8.set(bytes, at);
  try {
    return use(at);
  } finally {
    tool._page_free(at);
  }
}

function withText(text, use) {
  const size = tool.lengthBytesUTF8(text) + 1;
  const at = tool._page_alloc(size);
  tool.stringToUTF8(text, at, size);
  try {
    return use(at);
  } finally {
    tool._page_free(at);
  }
}

function takeJson(at) {
  const value = JSON.parse(tool.UTF8ToString(at));
  tool._page_free(at);
  return value;
}

function takeResult(r) {
  const n = tool._page_file_size(r);
  const at = tool._page_file(r);
  const result = {
    status: tool._page_status(r),
    out: tool.UTF8ToString(tool._page_out(r)),
    err: tool.UTF8ToString(tool._page_err(r)),
    file: n ? tool.HEAPU8.slice(at, at + n) : null,
  };
  tool._page_release(r);
  return result;
}

// permatool's command and options `args` on `bytes`, the file `name`, in the chosen units;
// `values` for set.
function run(bytes, name, args, values) {
  const words = [...args, '--', name, ...(values || [])];
  return withBytes(bytes, (b) =>
    withText(words.join('\n'), (t) => takeResult(tool._page_call(b, bytes.length, t))));
}

function view(bytes, name) {
  return adapt(bytes, name, withBytes(bytes, (b) =>
    withText(name, (n) => takeJson(tool._page_view(b, bytes.length, n)))));
}

// TEMPORARY until the core's views land.
function adapt(bytes, name, seen) {
  if (seen.status) return seen;
  const rows = run(bytes, name, ['log', '--csv']).out.split('\r\n').filter((l) => l).map((l) => l.split(','));
  const head = rows.shift();
  seen.log = {columns: head.slice(0, -1)};
  seen.chart = {title: 'Altitudes (m) and rates (m/s) of each flight in use',
    axes: {alt: {topText: '5000', unit: 'm'}, rate: {topText: '10', unit: 'm/s'}},
    keys: {launch: 'launch', max: 'max', lz: 'landing', climb: 'climb', sink: 'sink'}};
  const tops = {launch: 5000, max: 5000, lz: 5000, climb: 1000, sink: 1000};
  seen.records.forEach((r, i) => {
    r.cells = rows[i].slice(0, -1);
    r.chartText = 'record ' + r.index + ': ' + r.cells.join(', ');
    r.bars = {};
    for (const k in tops) r.bars[k] = {share: r[k] / tops[k], past: r[k] > tops[k]};
  });
  return seen;
}
function downloadName(name) { return name + '-2027-01-02-000000.img'; }
function csvName(name) { return name + '-log.csv'; }
function diff() { return {out: 'no diff yet', err: ''}; }

function pilotValue(name, text) {
  return withText(name, (n) => withText(text, (t) => takeJson(tool._page_pilot_value(n, t))));
}

// ---- Opening a file --------------------------------------------------------------------

function say(text) {
  $('message').textContent = text;
  $('message').hidden = !text;
}

function settle() {
  document.body.dataset.ready = 'result';
}

// A picked or dropped file: refused at once when it cannot hold an image, else opened, after
// asking when the open file has changes not downloaded.
function request(picked) {
  say('');
  if (!tool._page_holds_image(picked.size)) {
    refuse(picked);
  } else if (unsaved()) {
    ask(picked);
  } else {
    open(picked);
  }
}

// The open file stays open, and the page says so.
function refuse(picked) {
  const wrong = withText(picked.name, (n) => takeResult(tool._page_wrong_size(n, picked.size)));
  say(wrong.err);
  $('kept').textContent = file ? 'Still open: ' + file.name : '';
  settle();
}

function ask(picked) {
  $('ask-text').textContent = 'The changes to ' + file.name + ' are not downloaded yet.';
  $('ask-keep').textContent = 'Keep ' + file.name + ' open';
  $('ask-download').textContent = 'Download the changes, then open ' + picked.name;
  $('ask-discard').textContent = 'Discard the changes and open ' + picked.name;
  const answer = (how) => () => {
    $('ask').close();
    if (how === 'download') downloadImage();
    if (how !== 'keep') open(picked); else settle();
  };
  $('ask-keep').onclick = answer('keep');
  $('ask-download').onclick = answer('download');
  $('ask-discard').onclick = answer('discard');
  $('ask').oncancel = () => settle();
  $('ask').showModal();
  $('ask-keep').focus();
  settle();
}

async function open(picked) {
  document.body.dataset.ready = 'busy';
  // Cleared apart from its new words, so that a screen reader announces them.
  $('verdict').textContent = '';
  try {
    const bytes = new Uint8Array(await picked.arrayBuffer());
    const seen = view(bytes, picked.name);
    if (seen.status !== 0) {
      say(seen.err);
      return;
    }
    file = {name: picked.name, original: bytes, bytes, downloaded: bytes, opened: seen,
      changes: []};
    $('kept').textContent = '';
    $('download-note').textContent = '';
    $('compared').textContent = '';
    show(seen);
  } catch (e) {
    say(String(e));
  } finally {
    settle();
  }
}

// ---- Showing the image -----------------------------------------------------------------

function el(tag, attrs, ...children) {
  const e = document.createElement(tag);
  Object.assign(e, attrs || {});
  e.append(...children);
  return e;
}

function show(seen) {
  if (!seen) seen = view(file.bytes, file.name);
  $('image').hidden = false;
  $('file-title').hidden = false;
  $('file-title').textContent = file.name;
  const check = run(file.bytes, file.name, ['check']);
  $('verdict').textContent = check.out + check.err;
  $('verdict').className = seen.checksum.bad ? 'bad' : '';
  // What a repair does is said only where it applies.
  $('fix-row').hidden = !seen.checksum.bad;
  $('fix-words').textContent = seen.checksum.fixKeeps;
  $('reset-words').textContent = seen.checksum.resetErases;
  showSettings(seen);
  showLog(seen);
  showChanges();
  showReport();
}

// The form of setting `s` (`before`: as the file was opened); `typed` says what the pilot
// types: {label, as (the name pilotValue takes), text (the value now), about (more beside
// the range)}.
function setting(s, before, typed, locked) {
  const id = 'set-' + s.name;
  const input = el('input', {type: 'text', id, value: typed.text, readOnly: locked,
    inputMode: 'decimal', autocomplete: 'off'});
  const apply = el('button', {type: 'submit', textContent: 'Apply', disabled: locked});
  const factory = el('button', {type: 'button', textContent: 'Factory value',
    disabled: locked || !s.changed});
  apply.setAttribute('aria-label', 'Apply ' + typed.label);
  factory.setAttribute('aria-label', 'Factory value for ' + typed.label);
  const error = el('p', {className: 'refused', id: id + '-error', hidden: true});
  error.setAttribute('role', 'alert');
  input.setAttribute('aria-describedby', id + '-about ' + id + '-error');
  const changed = s.stored !== before.stored;
  const about = el('p', {id: id + '-about'}, typed.about,
    'range ' + s.rangeText + ', factory ' + s.factoryText,
    s.changed ? el('span', {className: 'quiet'}, '; differs from factory') : '',
    changed ? el('span', {className: 'changed-mark'}, '; changed since the file was opened')
      : '');
  const label = el('label', {htmlFor: id, id: id + '-label'}, typed.label);
  const form = el('form', {className: 'setting' + (changed ? ' changed' : '')},
    label, input, ' ', apply, factory, about, error);
  form.setAttribute('aria-labelledby', label.id);
  form.dataset.setting = s.name;
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const value = pilotValue(typed.as, input.value.trim());
    if (!value.ok) {
      refused(input, typed.text, error, value.error);
      return;
    }
    change(['set'], [value.assignment], error, () => refused(input, typed.text, error));
  });
  factory.addEventListener('click', () =>
    change(['set'], [s.name + '=' + s.factory], error));
  return form;
}

// A refused value goes back to what the image holds, the reason beside it.
function refused(input, held, error, why) {
  input.value = held;
  if (why !== undefined) error.textContent = why;
  error.hidden = false;
}

// "2.50 m/s" -> ["2.50", "m/s"]
function split(text) {
  const space = text.indexOf(' ');
  return space < 0 ? [text, ''] : [text.slice(0, space), text.slice(space + 1)];
}

function showSettings(seen) {
  const locked = seen.checksum.bad;
  $('settings-locked').hidden = !locked;
  const list = $('settings');
  list.textContent = '';
  seen.settings.forEach((s, i) => {
    const before = file.opened.settings[i];
    if (s.name === 'table') {
      // The altitude table is chosen by its QNH, its index shown beside.
      const t = seen.table;
      const [qnh, unit] = split(t.qnhText);
      list.append(setting(Object.assign({}, s, {rangeText: t.rangeText}), before,
        {label: 'QNH (' + unit + ')', as: 'qnh', text: qnh,
          about: 'table ' + t.index + ' (' + t.shiftText + '); '}, locked));
    } else {
      const [value, unit] = split(s.valueText);
      list.append(setting(s, before, {label: s.label + (unit ? ' (' + unit + ')' : ''),
        as: s.name, text: value, about: ''}, locked));
    }
  });
}

// ---- The log -------------------------------------------------------------------------

function showLog(seen) {
  const table = $('log');
  const caption = $('log-caption');
  table.textContent = '';
  table.append(caption);
  const top = el('tr');
  seen.log.columns.forEach((h) => top.append(el('th', {scope: 'col', textContent: h})));
  table.append(el('thead', {}, top));
  const body = el('tbody');
  seen.records.forEach((r) => {
    const tr = el('tr', {className: r.inUse ? '' : 'unused'});
    r.cells.forEach((c, k) => tr.append(el(k ? 'td' : 'th', {textContent: c})));
    tr.firstChild.scope = 'row';
    body.append(tr);
  });
  table.append(body);
  table.classList.toggle('show-unused', $('unused').getAttribute('aria-checked') === 'true');
  const log = run(file.bytes, file.name, ['log']).out;
  $('totals').textContent = log.slice(log.lastIndexOf('\n\n') + 2);
  drawChart(seen);
}

// The chart: a column for each flight in use, altitudes above and rates below, each panel
// on a fixed axis of its own so that every image draws to the same scale; a value past the
// axis is cut there and marked. A flight's values are its button's name and, once picked,
// the text below.
const BARS = {alt: ['launch', 'max', 'lz'], rate: ['climb', 'sink']};

function drawChart(seen) {
  const c = seen.chart;
  const flights = seen.records.filter((r) => r.inUse);
  $('chart').hidden = !flights.length;
  $('chart-title').textContent = c.title;
  const plot = $('chart-plot');
  plot.textContent = '';
  if (!flights.length) return;
  const axes = el('div', {className: 'axes'});
  axes.setAttribute('aria-hidden', 'true');
  for (const panel of Object.keys(BARS)) {
    const axis = c.axes[panel];
    axes.append(el('div', {className: 'axis'},
      el('span', {style: 'top: 0', textContent: axis.topText}),
      el('span', {style: 'top: 100%', textContent: '0'}),
      el('b', {textContent: axis.unit})), el('div', {className: 'gap'}));
  }
  const row = el('div', {className: 'flights', role: 'group'});
  row.setAttribute('aria-label', c.title);
  flights.forEach((f, n) => {
    const button = el('button', {type: 'button', className: 'flight', tabIndex: n ? -1 : 0});
    button.setAttribute('aria-label', f.chartText);
    button.setAttribute('aria-pressed', 'false');
    for (const [panel, keys] of Object.entries(BARS)) {
      const bars = el('span', {className: 'panel'});
      for (const key of keys) {
        const bar = f.bars[key];
        const i = el('i', {className: 'bar-' + key + (bar.past ? ' past' : '')});
        i.style.height = Math.min(bar.share, 1) * 100 + '%';
        bars.append(i);
      }
      button.append(bars, el('span', {className: 'n', textContent: f.index}));
    }
    button.addEventListener('click', () => pick(button, f));
    button.addEventListener('focus', () => pick(button, f));
    button.addEventListener('keydown', (e) => step(e, row));
    row.append(button);
  });
  plot.append(axes, row);
  const legend = el('p', {className: 'legend'});
  for (const key of [...BARS.alt, ...BARS.rate]) {
    legend.append(el('span', {className: 'key-' + key, textContent: c.keys[key]}));
  }
  plot.after(legend);
  $('chart-readout').textContent = '';
}

function pick(button, f) {
  for (const b of button.parentNode.children) {
    b.setAttribute('aria-pressed', String(b === button));
    b.tabIndex = b === button ? 0 : -1;
  }
  $('chart-readout').textContent = f.chartText;
}

// One stop for the keyboard: the arrow keys go from flight to flight.
function step(e, row) {
  const all = [...row.children];
  const at = all.indexOf(e.target);
  const to = {ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: all.length - 1}[e.key];
  if (to === undefined) return;
  e.preventDefault();
  all[Math.max(0, Math.min(all.length - 1, to))].focus();
}

// ---- Changes and downloads -------------------------------------------------------------

// Runs a command that changes the image; what it refuses or finds already done is shown in
// `where` and nothing changes.
function change(args, values, where, onRefused) {
  const done = run(file.bytes, file.name, args, values);
  if (!done.file) {
    const shown = where || $('message');
    shown.textContent = (done.err + done.out).trim();
    shown.hidden = false;
    if (onRefused) onRefused();
    return;
  }
  say('');
  file.bytes = done.file;
  file.changes.push(done.out.trim().split('\n').pop());
  // The form is drawn anew: keep the keyboard where it was.
  const focused = document.activeElement && document.activeElement.id;
  show();
  const again = focused && document.getElementById(focused);
  if (again) again.focus();
}

function showChanges() {
  const list = $('changes');
  list.textContent = '';
  file.changes.forEach((c) => list.append(el('li', {textContent: c})));
  $('download').disabled = !unsaved();
  $('no-changes').hidden = file.changes.length > 0;
}

function same(a, b) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}

// Whether the image differs from the file as opened or last downloaded.
function unsaved() {
  return file !== null && !same(file.bytes, file.downloaded);
}

function download(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], {type}));
  const a = el('a', {href: url, download: name});
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
  // The browser alone knows whether it saved it.
  $('download-note').textContent = 'Download started: ' + name;
}

function downloadImage() {
  download(file.bytes, downloadName(file.name), 'application/octet-stream');
  file.downloaded = file.bytes;
  showChanges();
}

// ---- Compare -----------------------------------------------------------------------------

async function compare(picked) {
  document.body.dataset.ready = 'busy';
  try {
    const other = picked.size <= 65536 ? new Uint8Array(await picked.arrayBuffer()) : null;
    const d = diff(file.bytes, file.name, other, picked.name, picked.size);
    $('compared').textContent = d.out + d.err;
  } finally {
    settle();
  }
}

// ---- The report ------------------------------------------------------------------------

function showReport() {
  const parts = [['check'], ['show'], ['log']].map((c) => {
    const r = run(file.bytes, file.name, c);
    return '$ permatool ' + c[0] + ' ' + file.name + '\n' + r.err + r.out;
  });
  $('report').value = parts.join('\n');
}

// ---- Wiring ---------------------------------------------------------------------------

$('file').addEventListener('change', (e) => {
  if (e.target.files.length) request(e.target.files[0]);
  e.target.value = '';
});
$('compare-file').addEventListener('change', (e) => {
  if (e.target.files.length) compare(e.target.files[0]);
  e.target.value = '';
});
const drop = document.body;
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  $('drop').classList.add('over');
});
drop.addEventListener('dragleave', () => $('drop').classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  $('drop').classList.remove('over');
  if (e.dataTransfer.files.length) request(e.dataTransfer.files[0]);
});
$('fix').addEventListener('click', () => change(['fix']));
$('reset').addEventListener('click', () => {
  const seen = view(file.bytes, file.name);
  $('confirm-text').textContent = seen.checksum.resetErases;
  $('confirm-yes').textContent = 'Reset, erasing ' + seen.resetErases + ' flights';
  $('confirm').showModal();
  // The safe choice, so that Enter erases nothing.
  $('confirm-no').focus();
});
$('confirm-yes').addEventListener('click', () => {
  $('confirm').close();
  change(['reset']);
});
$('confirm-no').addEventListener('click', () => $('confirm').close());
$('unused').addEventListener('click', (e) => {
  const on = e.currentTarget.getAttribute('aria-checked') !== 'true';
  e.currentTarget.setAttribute('aria-checked', String(on));
  $('log').classList.toggle('show-unused', on);
});
$('units').addEventListener('change', (e) => {
  units = e.target.value;
  try {
    localStorage.setItem(UNITS_KEY, units);
  } catch (_) {
    // A browser that keeps nothing for a page opened from disk: the choice lasts the visit.
  }
  if (file) show();
});
$('download').addEventListener('click', downloadImage);
$('csv').addEventListener('click', () => {
  download(new TextEncoder().encode(run(file.bytes, file.name, ['log', '--csv']).out),
    csvName(file.name), 'text/csv');
});
$('copy').addEventListener('click', () => {
  $('report').select();
  if (navigator.clipboard) navigator.clipboard.writeText($('report').value).catch(() => {});
});
window.addEventListener('beforeunload', (e) => {
  if (unsaved()) {
    e.preventDefault();
    e.returnValue = '';
  }
});

try {
  units = localStorage.getItem(UNITS_KEY) === 'imperial' ? 'imperial' : 'metric';
} catch (_) {
  units = 'metric';
}
$('units').value = units;
createPermatool().then((m) => {
  tool = m;
  document.body.dataset.ready = 'yes';
  $('file').disabled = false;
});

'use strict';
// The page: every action runs permatool's core on the file's bytes, as permatool runs on a
// file; every word about the image comes from the core. Nothing is sent anywhere.
const $ = (id) => document.getElementById(id);
const UNITS_KEY = 'permatool-units';
// An older browser than those the page names keeps their names on screen, not a broken page;
// where the script does not even parse, they stay there too.
if (typeof WebAssembly !== 'object' || !('arrayBuffer' in Blob.prototype) ||
    typeof HTMLDialogElement !== 'function' || !('showModal' in HTMLDialogElement.prototype)) {
  throw new Error('permatool: this browser is too old for the page');
}
$('old-browser').hidden = true;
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

// permatool's command, its options and values `words` on `bytes`, the file `name`, in the
// chosen units; the name goes as data, never as a word of the command.
function run(bytes, name, words) {
  const line = [words[0], '--units=' + units, ...words.slice(1)].join('\n');
  return withBytes(bytes, (b) => withText(name, (n) =>
    withText(line, (t) => takeResult(tool._page_run(b, bytes.length, n, t)))));
}

function view(bytes, name) {
  return withBytes(bytes, (b) => withText(name, (n) =>
    withText(units, (u) => takeJson(tool._page_view(b, bytes.length, n, u)))));
}

function pilotValue(name, text) {
  return withText(name, (n) => withText(text, (t) =>
    withText(units, (u) => takeJson(tool._page_pilot_value(n, t, u)))));
}

function diff(a, aName, b, bName) {
  return withBytes(a, (pa) => withText(aName, (na) => withBytes(b, (pb) =>
    withText(bName, (nb) => withText(units, (u) =>
      takeJson(tool._page_diff(pa, a.length, na, pb, b.length, nb, u)))))));
}

// The name a download of `name` gets: dated now, never the original's.
function downloadName(name) {
  const d = new Date();
  const at = withText(name, (n) => tool._page_download_name(n, d.getFullYear(),
    d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds()));
  const text = tool.UTF8ToString(at);
  tool._page_free(at);
  // No browser saves a control character in a name, and WebKit starts no download at all
  // for a name holding one: each becomes '_'.
  return [...text].map((c) => (c < ' ' || c === '\x7f' ? '_' : c)).join('');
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
  $('download-note').textContent = '';
  if (!tool._page_holds_image(picked.size)) {
    refuse(picked);
  } else if (unsaved()) {
    ask(picked);
  } else {
    open(picked);
  }
}

function refuse(picked) {
  const wrong = withText(picked.name, (n) => takeResult(tool._page_wrong_size(n, picked.size)));
  keep(wrong.err, false);
  settle();
}

// A file not opened: the one open before stays so, drawn anew where it was `cleared`, and
// the page says which it is.
function keep(why, cleared) {
  say(why);
  if (file && cleared) show();
  $('kept').textContent = file ? 'Still open: ' + file.name : '';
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
    if (seen.status !== 0) throw seen.err;
    file = {name: picked.name, original: bytes, bytes, downloaded: bytes, opened: seen,
      changes: []};
    $('kept').textContent = '';
    $('compared').textContent = '';
    show(seen);
  } catch (e) {
    keep(String(e), true);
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
  $('verdict').textContent = seen.verdict;
  $('verdict').className = seen.checksum.bad ? 'bad' : '';
  // What a repair does is said only where it applies.
  $('fix-row').hidden = !seen.checksum.bad;
  $('fix-words').textContent = seen.checksum.fixKeeps;
  $('reset-words').textContent = seen.checksum.resetErases;
  $('reset-row').hidden = !run(file.bytes, file.name, ['reset']).file;
  showSettings(seen);
  const log = showLog(seen);
  showChanges();
  showReport(log);
}

// The form of setting `s` (`before`: as the file was opened); `typed` says what the pilot
// types: {label, as (the name pilotValue takes), text (the value now), about (before the
// range)}.
function setting(s, before, typed, locked) {
  const id = 'set-' + s.name;
  const input = el('input', {type: 'text', id, value: typed.text, readOnly: locked,
    inputMode: 'decimal', autocomplete: 'off'});
  const apply = el('button', {type: 'submit', textContent: 'Apply', disabled: locked});
  const factory = el('button', {type: 'button', textContent: 'Factory value',
    disabled: locked || !s.differsFromFactory});
  apply.setAttribute('aria-label', 'Apply ' + typed.label);
  factory.setAttribute('aria-label', 'Factory value for ' + typed.label);
  const error = el('p', {className: 'refused', id: id + '-error', hidden: true});
  error.setAttribute('role', 'alert');
  input.setAttribute('aria-describedby', id + '-about ' + id + '-past ' + id + '-error');
  // Changed means since the file was opened; unlike the factory value, quietly.
  const changed = s.stored !== before.stored;
  const about = el('p', {id: id + '-about'}, typed.about,
    'range ' + s.rangeText + ', factory ' + s.factoryText,
    s.differsFromFactory ? el('span', {className: 'quiet'}, ', differs from factory') : '',
    changed ? el('span', {className: 'changed-mark'}, '; changed since the file was opened')
      : '');
  const past = el('p', {className: 'bad', id: id + '-past', textContent: s.outOfRangeText,
    hidden: !s.outOfRange});
  const label = el('label', {htmlFor: id, id: id + '-label'}, typed.label);
  const form = el('form', {className: 'setting' + (changed ? ' changed' : '') +
    (s.outOfRange ? ' past' : '')}, label, input, ' ', apply, factory, about, past, error);
  form.setAttribute('aria-labelledby', label.id);
  form.dataset.setting = s.name;
  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const value = pilotValue(typed.as, input.value.trim());
    if (!value.ok) {
      refused(input, typed.text, error, value.reason);
      return;
    }
    change(['set', value.assignment], error, () => refused(input, typed.text, error));
  });
  factory.addEventListener('click', () =>
    change(['set', s.name + '=' + s.factory], error));
  return form;
}

// A refused value goes back to what the image holds, the reason beside it.
function refused(input, held, error, why) {
  input.value = held;
  if (why !== undefined) error.textContent = why;
  error.hidden = false;
}

// "2.50 m/s" -> "2.50"
function number(text) {
  return text.split(' ')[0];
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
      list.append(setting(Object.assign({}, s, {rangeText: t.rangeText}), before,
        {label: 'QNH (' + seen.units.pressure + ')', as: 'qnh', text: number(t.qnhText),
          about: 'table ' + t.index + ' (' + t.shiftText + '); '}, locked));
    } else {
      list.append(setting(s, before, {label: s.label + (s.unitText ? ' (' + s.unitText + ')'
        : ''), as: s.name, text: number(s.valueText), about: ''}, locked));
    }
  });
}

// ---- The log -------------------------------------------------------------------------

// A row per record: its heading, and its cell from the core's view (numbers without the
// unit, which the heading carries).
const ALTITUDES = ['launch', 'max', 'landing'];
const RATES = ['climb', 'sink'];

function columns(u) {
  return [['#', (r) => String(r.index)], ['date (y-m-d)', (r) => r.dateText],
    ['time', (r) => r.timeText], ['duration', (r) => r.durationText],
    ...ALTITUDES.map((k) => [k + ' (' + u.altitude + ')', (r) => number(r[k + 'Text'])]),
    ...RATES.map((k) => [k + ' (' + u.rate + ')', (r) => number(r[k + 'Text'])])];
}

function showLog(seen) {
  const table = $('log');
  const caption = $('log-caption');
  table.textContent = '';
  table.append(caption);
  const cols = columns(seen.units);
  const top = el('tr');
  cols.forEach(([h]) => top.append(el('th', {scope: 'col', textContent: h})));
  table.append(el('thead', {}, top));
  const body = el('tbody');
  seen.records.forEach((r) => {
    const tr = el('tr', {className: r.inUse ? '' : 'unused'});
    cols.forEach(([, cell], k) => tr.append(el(k ? 'td' : 'th', {textContent: cell(r)})));
    tr.firstChild.scope = 'row';
    body.append(tr);
  });
  table.append(body);
  table.classList.toggle('show-unused', $('unused').getAttribute('aria-checked') === 'true');
  const log = run(file.bytes, file.name, ['log']);
  $('totals').textContent = log.out.slice(log.out.indexOf('\n\n') + 2);
  drawChart(seen, cols);
  return log;
}

// The chart: a column for each flight in use, altitudes above and rates below, each panel
// on a fixed axis of its own so that every image draws to the same scale; a bar past its
// axis is cut there and marked. A flight's values are its button's name and, once picked,
// the text below the chart.
const AXIS_TOPS = {metric: {alt: 5000, rate: 10}, imperial: {alt: 16000, rate: 2000}};

function drawChart(seen, cols) {
  const u = seen.units;
  const tops = AXIS_TOPS[u.name];
  const flights = seen.records.filter((r) => r.inUse);
  const chart = $('chart');
  chart.hidden = !flights.length;
  $('chart-title').textContent = 'Altitudes (' + u.altitude + ') and rates (' + u.rate +
    ') of the flights in use, by record';
  const plot = $('chart-plot');
  plot.textContent = '';
  const panels = [['alt', ALTITUDES, u.altitude], ['rate', RATES, u.rate]];
  const axes = el('div', {className: 'axes'});
  axes.setAttribute('aria-hidden', 'true');
  for (const [panel, , unit] of panels) {
    axes.append(el('div', {className: 'axis'},
      el('span', {style: 'top: 0', textContent: tops[panel] + ' ' + unit}),
      el('span', {style: 'top: 100%', textContent: '0'})), el('div', {className: 'gap'}));
  }
  const row = el('div', {className: 'flights', role: 'group'});
  row.setAttribute('aria-labelledby', 'chart-title');
  flights.forEach((f) => {
    const text = cols.map(([h, cell]) => h + ' ' + cell(f)).join(', ');
    const button = el('button', {type: 'button', className: 'flight'});
    button.setAttribute('aria-label', text);
    button.setAttribute('aria-pressed', 'false');
    for (const [panel, keys] of panels) {
      const bars = el('span', {className: 'panel'});
      for (const k of keys) {
        const share = f[k + 'Shown'] / tops[panel];
        const bar = el('i', {className: 'bar-' + k + (share > 1 ? ' past' : '')});
        bar.style.height = Math.min(share, 1) * 100 + '%';
        bars.append(bar);
      }
      button.append(bars);
    }
    button.append(el('span', {className: 'n', textContent: f.index}));
    const read = () => pick(button, text);
    button.addEventListener('click', read);
    button.addEventListener('focus', read);
    button.addEventListener('keydown', (e) => step(e, row));
    row.append(button);
  });
  const legend = $('chart-legend');
  legend.textContent = '';
  for (const k of [...ALTITUDES, ...RATES]) {
    legend.append(el('span', {className: 'key-' + k, textContent: k}));
  }
  plot.append(axes, row);
  $('chart-readout').textContent = '';
}

function pick(button, text) {
  for (const b of button.parentNode.children) b.setAttribute('aria-pressed', String(b === button));
  $('chart-readout').textContent = text;
}

// The arrow keys go from flight to flight, as Tab does.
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
function change(words, where, onRefused) {
  const done = run(file.bytes, file.name, words);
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

// The open image against another file, in the core's words; a file that cannot hold an
// image is never read.
async function compare(picked) {
  document.body.dataset.ready = 'busy';
  try {
    let d;
    if (!tool._page_holds_image(picked.size)) {
      d = withText(picked.name, (n) => takeResult(tool._page_wrong_size(n, picked.size)));
    } else {
      d = diff(file.bytes, file.name, new Uint8Array(await picked.arrayBuffer()), picked.name);
    }
    $('compared').textContent = d.out + d.err;
  } finally {
    settle();
  }
}

// ---- The report ------------------------------------------------------------------------

// `log`: the log as showLog ran it.
function showReport(log) {
  const results = {check: run(file.bytes, file.name, ['check']),
    show: run(file.bytes, file.name, ['show']), log};
  $('report').value = Object.entries(results).map(([command, r]) =>
    '$ permatool ' + command + ' --units ' + units + ' ' + file.name + '\n' + r.err + r.out)
    .join('\n');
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
  // The log keeps the file's base name, dated like the image.
  const dot = file.name.lastIndexOf('.');
  const base = dot > 0 ? file.name.slice(0, dot) : file.name;
  download(new TextEncoder().encode(run(file.bytes, file.name, ['log', '--csv']).out),
    downloadName(base + '-log.csv'), 'text/csv');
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
  // The version the module was built as; `version` takes no unit.
  const version = withText('', (n) => withText('version', (t) => takeResult(tool._page_run(0, 0, n, t))));
  $('version').textContent = version.out.trim();
  document.body.dataset.ready = 'yes';
  $('file').disabled = false;
}, (e) => {
  // The file input stays off: nothing could read a file.
  say('The page could not start its core (' + e + '): reload it, or use permatool.');
  document.body.dataset.ready = 'failed';
});

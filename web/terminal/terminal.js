// The live terminal page: one xterm.js terminal that mirrors a tmux pane.
//
// The app drives the page through the window.__term* functions below (always
// behind a guard, so a function the page lacks is skipped) and hears from it
// through window.webkit.messageHandlers.termHost, which the app installs
// before this script runs. Terminal bytes arrive raw (Uint8Array, over the
// page stream) or as base64 text; every byte reaches xterm through one
// ordered feed with flow control: xterm's own write buffer never overflows,
// so nothing is dropped however fast the pane writes or however rarely a
// hidden page is scheduled.
(function () {
  'use strict';

  const FEED_SLICE = 256 * 1024;            // bytes handed to xterm per write
  const XTERM_IN_FLIGHT = 2 * 1024 * 1024;  // unparsed bytes xterm may hold at once
  const REPLAY_LIMIT = 4 * 1024 * 1024;     // bytes kept to rebuild the screen under older history
  const FONT_FAMILY = '"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", monospace';
  const MIN_FONT_SIZE = 6;
  // The strip xterm's scroll bar takes at the right of the grid (as its fit addon reckons it).
  const SCROLL_BAR_WIDTH = 14;

  function post(body) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.termHost) {
      handlers.termHost.postMessage(body);
    }
  }

  function bytesOf(data) {
    return typeof data === 'string' ? decodeBase64(data) : data;
  }

  function decodeBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  function concatBytes(chunks, total) {
    const out = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
      out.set(chunk, at);
      at += chunk.length;
    }
    return out;
  }

  // Received and parsed bytes; their FNV-1a checksum only once a test or a
  // diagnosis asks for it.
  const stats = { checksum: false, bytes: 0, fnv: 0x811c9dc5, parsed: 0 };
  function count(bytes) {
    stats.bytes += bytes.length;
    if (!stats.checksum) {
      return;
    }
    let h = stats.fnv;
    for (let i = 0; i < bytes.length; ++i) {
      h = Math.imul(h ^ bytes[i], 0x01000193);
    }
    stats.fnv = h >>> 0;
  }

  const settings = {
    fontSize: 13,
    fixedFontSize: true,
    mode: 'takeover',
    mouseMode: false,
    desktopWheel: null,
    imeArmed: false,
    trace: { armed: false, pageInstanceId: '', paneId: '', generation: 0 },
  };

  const container = document.getElementById('terminal');
  const term = new Terminal({
    allowProposedApi: true,
    allowTransparency: true,
    cols: 80,
    rows: 24,
    fontFamily: FONT_FAMILY,
    fontSize: settings.fontSize,
    scrollback: 1000,
    cursorBlink: false,
    theme: {
      background: '#00000000',
      foreground: '#E6E8EC',
      cursor: '#5D6B85',
      selectionBackground: '#5D6B8566',
    },
    linkHandler: {
      activate: function (event, text) { openLink(text); },
      allowNonHttpProtocols: false,
    },
  });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.loadAddon(new Unicode11Addon.Unicode11Addon());
  term.unicode.activeVersion = '11';
  term.loadAddon(new WebLinksAddon.WebLinksAddon(function (event, uri) { openLink(uri); }));
  term.open(container);

  function openLink(url) {
    // The app opens web links only after a click of the user's own.
    post({ e: 'openUrl', url: String(url) });
  }

  // The grid the terminal has once the actions queued in the feed have run
  // (a resize waits there behind the bytes sent before it).
  const grid = { cols: term.cols, rows: term.rows };
  function resizeInTurn(cols, rows) {
    grid.cols = cols;
    grid.rows = rows;
    enqueueAction(function () {
      if (term.cols !== cols || term.rows !== rows) {
        term.resize(cols, rows);
      }
      applyFont();
    });
  }

  // ---- The ordered feed ----------------------------------------------------
  // Items are byte chunks or actions; an action runs only once every byte
  // before it has been parsed, so a reset or a resize lands exactly between
  // the bytes it was sent between.
  const feed = { items: [], queuedBytes: 0, inFlight: 0, held: false };

  function enqueueBytes(bytes) {
    if (bytes.length === 0) {
      return;
    }
    feed.items.push(bytes);
    feed.queuedBytes += bytes.length;
    pump();
  }

  function enqueueAction(action) {
    feed.items.push(action);
    pump();
  }

  function pump() {
    while (!feed.held && feed.items.length > 0) {
      const head = feed.items[0];
      if (typeof head === 'function') {
        if (feed.inFlight > 0) {
          return;
        }
        feed.items.shift();
        try {
          head();
        } catch (error) {
          console.error('terminal action failed', error);
        }
        continue;
      }
      if (feed.inFlight >= XTERM_IN_FLIGHT) {
        return;
      }
      let slice = head;
      if (head.length > FEED_SLICE) {
        slice = head.subarray(0, FEED_SLICE);
        feed.items[0] = head.subarray(FEED_SLICE);
      } else {
        feed.items.shift();
      }
      feed.queuedBytes -= slice.length;
      feed.inFlight += slice.length;
      const length = slice.length;
      term.write(slice, function () {
        feed.inFlight -= length;
        stats.parsed += length;
        afterParse();
        pump();
      });
    }
  }

  // Bytes received but not yet parsed by xterm.
  window.__termBacklog = function () {
    return feed.queuedBytes + feed.inFlight;
  };

  // ---- Modes the app follows -----------------------------------------------
  const reported = { cursorKeys: false, bracketedPaste: false, copyMode: false };

  function afterParse() {
    const modes = term.modes;
    if (modes.applicationCursorKeysMode !== reported.cursorKeys) {
      reported.cursorKeys = modes.applicationCursorKeysMode;
      post({ e: 'cursorKeyMode', active: reported.cursorKeys });
    }
    if (modes.bracketedPasteMode !== reported.bracketedPaste) {
      reported.bracketedPaste = modes.bracketedPasteMode;
      post({ e: 'bracketedPasteMode', active: reported.bracketedPaste });
    }
    if (firstFrame.armed) {
      firstFrame.wrote = true;
    }
  }

  function reportCopyMode() {
    const buffer = term.buffer.active;
    const active = buffer.viewportY < buffer.baseY;
    if (active !== reported.copyMode) {
      reported.copyMode = active;
      post({ e: 'copyMode', active: active });
    }
    if (buffer.viewportY === 0 && buffer.baseY > 0) {
      requestOlderHistory();
    }
  }
  term.onScroll(reportCopyMode);
  term.onRender(function () {
    if (firstFrame.armed && firstFrame.wrote) {
      firstFrame.armed = false;
      post({ e: 'firstReadableFrame' });
    }
  });

  // ---- Input the page produces itself ----------------------------------------
  // Text an input method composed reaches xterm's data event right after the
  // composition ends; it goes to the app as the commit of that composition,
  // so raw keys typed meanwhile can follow it in order.
  const composition = { open: false, commitPending: false };
  term.onData(function (data) {
    if (reported.copyMode) {
      term.scrollToBottom();
    }
    if (composition.commitPending) {
      composition.commitPending = false;
      post({ e: 'imeCommit', text: data });
      return;
    }
    post({ e: 'input', data: data });
  });
  term.onBinary(function (data) {
    post({ e: 'inputBytes', data: btoa(data) });
  });

  // The page never pastes on its own: xterm would send the text as it is
  // (an end marker inside it closes the bracket early) and the primary
  // selection's middle-click paste would bypass the app. Every paste is the
  // app's (Ctrl+Shift+V, a middle click), through its guarded path.
  window.addEventListener('paste', function (event) {
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);

  // Copy on select: the selection once the pointer lets go of it.
  container.addEventListener('mouseup', function () {
    if (term.hasSelection()) {
      post({ e: 'copySelection', text: term.getSelection() });
    }
  });

  const textarea = container.querySelector('textarea');
  if (textarea) {
    textarea.addEventListener('compositionstart', function () {
      composition.open = true;
      composition.commitPending = false;
      post({ e: 'compositionBoundary', kind: 'start' });
    });
    textarea.addEventListener('compositionend', function () {
      composition.open = false;
      composition.commitPending = true;
      post({ e: 'compositionBoundary', kind: 'end' });
      // xterm hands the composed text on in a task queued before this one; a
      // cancelled composition leaves nothing to claim it.
      setTimeout(function () {
        composition.commitPending = false;
      }, 0);
    });
  }

  // ---- Geometry --------------------------------------------------------------
  function measureCell(fontSize) {
    const probe = document.createElement('span');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;line-height:normal;';
    probe.style.fontFamily = FONT_FAMILY;
    probe.style.fontSize = fontSize + 'px';
    probe.textContent = 'W'.repeat(32);
    document.body.appendChild(probe);
    const box = probe.getBoundingClientRect();
    probe.remove();
    return { width: box.width / 32, height: Math.ceil(box.height) };
  }

  // The cell xterm draws at `fontSize`: its own once it draws at that size.
  function cellFor(fontSize) {
    const dimensions = term._core && term._core._renderService && term._core._renderService.dimensions;
    if (term.options.fontSize === fontSize && dimensions && dimensions.css.cell.width > 0
        && dimensions.css.cell.height > 0) {
      return { width: dimensions.css.cell.width, height: dimensions.css.cell.height };
    }
    return measureCell(fontSize);
  }

  // The grid that fits a view of `width` x `height` (the web view's size):
  // the terminal's box inside the page's margins, less the scroll bar's
  // strip, as a refit computes it, so the last column and row are whole.
  function gridFor(width, height, fontSize) {
    const cell = cellFor(fontSize);
    if (!(cell.width > 0) || !(cell.height > 0)) {
      return null;
    }
    const box = getComputedStyle(container);
    const insetX = (parseFloat(box.left) || 0) + (parseFloat(box.right) || 0);
    const insetY = (parseFloat(box.top) || 0) + (parseFloat(box.bottom) || 0);
    const scrollBar = term.options.scrollback === 0
      ? 0 : ((term.options.overviewRuler && term.options.overviewRuler.width) || SCROLL_BAR_WIDTH);
    return {
      cols: Math.max(2, Math.floor((Math.floor(width - insetX) - scrollBar) / cell.width)),
      rows: Math.max(1, Math.floor(Math.floor(height - insetY) / cell.height)),
    };
  }

  // A font size that fits the grid's width into the view when the size is not fixed.
  function applyFont() {
    let size = settings.fontSize;
    if (!settings.fixedFontSize) {
      const cell = measureCell(size);
      const width = container.clientWidth;
      if (cell.width > 0 && width > 0 && term.cols * cell.width > width) {
        size = Math.max(MIN_FONT_SIZE, Math.floor(size * width / (term.cols * cell.width)));
      }
    }
    if (term.options.fontSize !== size) {
      term.options.fontSize = size;
    }
  }

  // ---- Older history -----------------------------------------------------------
  // xterm cannot insert lines above its scrollback, so the page keeps the
  // bytes of the current attach and rebuilds: older page first, then the rest.
  const replay = { chunks: [], bytes: 0, overflowed: false };
  const older = { chunks: [], bytes: 0, requested: false, atTop: false, historyDone: false };

  function remember(bytes) {
    if (replay.overflowed) {
      return;
    }
    if (replay.bytes + bytes.length > REPLAY_LIMIT) {
      replay.overflowed = true;
      replay.chunks = [];
      replay.bytes = 0;
      return;
    }
    replay.chunks.push(bytes);
    replay.bytes += bytes.length;
  }

  function requestOlderHistory() {
    if (older.requested || older.atTop || !older.historyDone || replay.overflowed) {
      return;
    }
    older.requested = true;
    post({ e: 'requestOlderHistory' });
  }

  // ---- Functions the app calls ---------------------------------------------------
  window.__termSetWriteTrace = function (armed, pageInstanceId, paneId, generation, origin) {
    settings.trace = {
      armed: armed === true,
      pageInstanceId: String(pageInstanceId),
      paneId: String(paneId),
      generation: Number(generation),
      origin: String(origin),
    };
  };

  function traceLine(text) {
    if (settings.trace.armed) {
      post({ e: 'applyTap', line: 'page=' + settings.trace.pageInstanceId + ' pane=' + settings.trace.paneId + ' ' + text });
    }
  }

  // xterm draws no cursor until its first focus, key or screen switch, and
  // the app's keys never reach the page's textarea: a mirrored pane shows its
  // cursor as the pane has it from the start. Leaving the alternate screen
  // while on the normal one (as after a reset) switches nothing, and counts.
  function showCursor() {
    if (term.buffer.active.type === 'normal') {
      term.write('\x1b[?47l');
    }
  }

  // Whether the terminal holds nothing written since it was made or reset:
  // such a terminal needs no reset before a pane's screen is drawn into it.
  let pristine = true;

  // The settings an attach brings, each applied only when it differs: a
  // change redraws the whole grid, and the same value costs nothing.
  function applySettings(cols, rows, fontSize, fixedFontSize, historyLimit, accent, scrollSensitivity) {
    settings.fontSize = Math.max(MIN_FONT_SIZE, Number(fontSize) || 13);
    settings.fixedFontSize = fixedFontSize === true;
    const scrollback = Math.max(1000, Number(historyLimit) || 0);
    if (term.options.scrollback !== scrollback) {
      term.options.scrollback = scrollback;
    }
    const sensitivity = Number(scrollSensitivity) || 1;
    if (term.options.scrollSensitivity !== sensitivity) {
      term.options.scrollSensitivity = sensitivity;
    }
    const theme = term.options.theme;
    if (typeof accent === 'string' && /^#[0-9A-Fa-f]{6}$/.test(accent)
        && (theme.cursor !== accent || theme.selectionBackground !== accent + '66')) {
      term.options.theme = Object.assign({}, theme, {
        cursor: accent,
        selectionBackground: accent + '66',
      });
    }
    if (cols > 0 && rows > 0 && (term.cols !== cols || term.rows !== rows)) {
      term.resize(cols, rows);
    }
    applyFont();
  }

  // The grid an attach brings, once its queued settings apply.
  function takeGrid(cols, rows) {
    if (cols > 0 && rows > 0) {
      grid.cols = cols;
      grid.rows = rows;
    }
  }

  // An attach on its way: the grid and settings it asked for are applied
  // while the pane's first frame is still coming (the screen shown stays).
  window.__termPrepare = function (cols, rows, fontSize, fixedFontSize, historyLimit, accent, scrollSensitivity) {
    takeGrid(cols, rows);
    enqueueAction(function () {
      applySettings(cols, rows, fontSize, fixedFontSize, historyLimit, accent, scrollSensitivity);
    });
  };

  // Arguments 4, 8, 10 and 12 are flags the app passes unchanged (true, true,
  // undefined, true); this page has no use for them.
  window.__termInit = function (cols, rows, fontSize, _a4, mode, fixedFontSize, historyLimit, _a8, accent,
                                _a10, scrollSensitivity, _a12) {
    takeGrid(cols, rows);
    enqueueAction(function () {
      settings.mode = String(mode);
      if (!pristine) {
        term.reset();
        pristine = true;
      }
      showCursor();
      applySettings(cols, rows, fontSize, fixedFontSize, historyLimit, accent, scrollSensitivity);
      replay.chunks = [];
      replay.bytes = 0;
      replay.overflowed = false;
      older.chunks = [];
      older.bytes = 0;
      older.requested = false;
      older.atTop = false;
      older.historyDone = false;
    });
  };

  const firstFrame = { armed: false, wrote: false };
  window.__armFirstReadableFrame = function () {
    enqueueAction(function () {
      firstFrame.armed = true;
      firstFrame.wrote = false;
    });
  };

  function writeBytes(data) {
    const bytes = bytesOf(data);
    pristine = false;
    count(bytes);
    remember(bytes);
    enqueueBytes(bytes);
    return bytes.length;
  }

  window.__termWrite = function (data, generation, superseded, lastSentSequence) {
    const length = writeBytes(data);
    if (settings.trace.armed) {
      traceLine('write gen=' + generation + ' superseded=' + superseded + ' bytes=' + length
        + ' lastSent=' + lastSentSequence);
    }
  };

  window.__termResize = function (cols, rows) {
    if (cols > 0 && rows > 0) {
      resizeInTurn(cols, rows);
    }
  };

  window.__termHistoryChunk = function (data, generation, superseded) {
    writeBytes(data);
  };

  window.__termHistoryEnd = function (generation, superseded) {
    enqueueAction(function () {
      older.historyDone = true;
      term.scrollToBottom();
    });
  };

  window.__termOlderChunk = function (data) {
    const bytes = bytesOf(data);
    older.chunks.push(bytes);
    older.bytes += bytes.length;
  };

  window.__termOlderEnd = function (atTop, lines) {
    const page = concatBytes(older.chunks, older.bytes);
    older.chunks = [];
    older.bytes = 0;
    enqueueAction(function () {
      older.requested = false;
      older.atTop = atTop === true;
      if (page.length === 0 || replay.overflowed) {
        return;
      }
      const rest = concatBytes(replay.chunks, replay.bytes);
      const separator = page[page.length - 1] === 0x0a ? new Uint8Array(0) : new Uint8Array([0x0d, 0x0a]);
      const viewportFromBottom = term.buffer.active.baseY - term.buffer.active.viewportY;
      term.reset();
      pristine = false;
      replay.chunks = [];
      replay.bytes = 0;
      remember(page);
      remember(separator);
      remember(rest);
      term.write(page);
      term.write(separator);
      term.write(rest, function () {
        const buffer = term.buffer.active;
        term.scrollToLine(Math.max(0, buffer.baseY - viewportFromBottom - Math.max(0, Number(lines) || 0)));
      });
    });
  };

  // A screen reader is running (or no longer): the terminal keeps a readable
  // copy of its rows for it, which costs work only while one listens.
  window.__termSetScreenReaderMode = function (on) {
    term.options.screenReaderMode = on === true;
    quietMarkersInReadableCopy(on === true);
  };

  // The agents' machine markers (an awaiting prompt, its resolution, a team
  // signal) stay on the screen but are left out of the copy a screen reader
  // reads, where they were spoken as base64 (the awaiting card says them in
  // words). A marker may run over several rows: wrapped by the terminal, or
  // drawn row by row as tmux draws a screen (rows not marked wrapped, each
  // filled to its last column). Each row is read against its whole line.
  const agentMarker = /<<<(?:LANTERN-AWAITING|LANTERN-RESOLVED|ZADI-RORIDE)\b[^>]*(?:>>>|$)/g;
  const openMarker = /<<<(?:LANTERN-AWAITING|LANTERN-RESOLVED|ZADI-RORIDE)\b[^>]*$/;
  // The most rows one line is followed over.
  const MARKER_ROWS = 128;
  let readableCopyWatch = null;
  // What was announced so far (markers left out), and whether a marker in
  // it is still open: its rest comes in a later announcement.
  const announced = { text: '', inMarker: false };

  function rowText(buffer, y) {
    const line = buffer.getLine(y);
    return line ? line.translateToString(false) : '';
  }

  // Row y holds a character in its last column.
  function filled(buffer, y) {
    const line = buffer.getLine(y);
    const cell = line ? line.getCell(term.cols - 1) : undefined;
    return cell !== undefined && cell.getChars() !== '';
  }

  // Where the markers in `whole` lie, as [start, end) pairs.
  function markerSpans(whole) {
    const spans = [];
    agentMarker.lastIndex = 0;
    for (let match = agentMarker.exec(whole); match; match = agentMarker.exec(whole)) {
      spans.push([match.index, match.index + match[0].length]);
      if (match[0].length === 0) {
        agentMarker.lastIndex += 1;
      }
    }
    return spans;
  }

  // whole.slice(start, end) without the spans, trailing blanks dropped.
  function withoutSpans(whole, spans, start, end) {
    let kept = '';
    let from = start;
    for (const span of spans) {
      if (span[1] <= from || span[0] >= end) {
        continue;
      }
      kept += whole.slice(from, Math.max(from, span[0]));
      from = Math.max(from, span[1]);
    }
    if (from < end) {
      kept += whole.slice(from, end);
    }
    return kept.replace(/\s+$/, '');
  }

  // The text of each row on screen with the markers of its line left out;
  // null for a row whose line holds none.
  function quietRows() {
    const buffer = term.buffer.active;
    const top = buffer.viewportY;
    const end = top + term.rows;
    const quiet = new Array(term.rows).fill(null);
    // Back to where the line of the top row may begin.
    let y = top;
    while (y > 0 && top - y < MARKER_ROWS) {
      const line = buffer.getLine(y);
      if (!line || !(line.isWrapped || filled(buffer, y - 1))) {
        break;
      }
      y -= 1;
    }
    while (y < end) {
      // One line: a row, the rows wrapped from it, and the rows that go on
      // with a marker left open at the end of a filled row.
      const parts = [];
      let whole = '';
      let last = y;
      for (;;) {
        const text = rowText(buffer, last);
        parts.push({ y: last, start: whole.length, end: whole.length + text.length });
        whole += text;
        const next = buffer.getLine(last + 1);
        if (!next || last + 1 - y >= MARKER_ROWS
            || !(next.isWrapped || (filled(buffer, last) && openMarker.test(whole)))) {
          break;
        }
        last += 1;
      }
      if (whole.indexOf('<<<') !== -1) {
        const spans = markerSpans(whole);
        if (spans.length > 0) {
          for (const part of parts) {
            if (part.y >= top && part.y < end) {
              quiet[part.y - top] = withoutSpans(whole, spans, part.start, part.end);
            }
          }
        }
      }
      y = last + 1;
    }
    return quiet;
  }

  // What is announced, without the markers (across line ends: rows tmux
  // drew): a marker announced in parts is left out up to its end in the
  // later ones. The terminal empties its announcement at each key, which
  // ends a marker left open.
  function quietAnnouncement(live) {
    const text = live.textContent;
    if (!text.startsWith(announced.text)) {
      announced.text = '';
      announced.inMarker = false;
    }
    let fresh = text.slice(announced.text.length);
    if (fresh.length === 0) {
      return;
    }
    if (announced.inMarker) {
      const closed = fresh.indexOf('>>>');
      fresh = closed === -1 ? '' : fresh.slice(closed + 3);
      announced.inMarker = closed === -1;
    }
    if (fresh.length > 0) {
      announced.inMarker = openMarker.test(fresh);
      fresh = fresh.replace(agentMarker, '');
    }
    announced.text += fresh;
    if (live.textContent !== announced.text) {
      live.textContent = announced.text;
    }
  }

  function quietReadableCopy(container) {
    const rows = container.querySelector('.xterm-accessibility-tree');
    if (rows) {
      const quiet = quietRows();
      for (let index = 0; index < rows.children.length && index < quiet.length; index += 1) {
        const row = rows.children[index];
        if (quiet[index] !== null && row.textContent !== (quiet[index] || '\u00a0')) {
          row.textContent = quiet[index] || '\u00a0';
        }
      }
    }
    const live = container.querySelector('.live-region');
    if (live) {
      quietAnnouncement(live);
    }
  }

  function quietMarkersInReadableCopy(on) {
    if (readableCopyWatch) {
      readableCopyWatch.disconnect();
      readableCopyWatch = null;
    }
    announced.text = '';
    announced.inMarker = false;
    const container = on && term.element ? term.element.querySelector('.xterm-accessibility') : null;
    if (!container) {
      return;
    }
    readableCopyWatch = new MutationObserver(function () { quietReadableCopy(container); });
    readableCopyWatch.observe(container, { subtree: true, childList: true, characterData: true });
    quietReadableCopy(container);
  }

  // What assistive technologies call the terminal: its pane's name.
  window.__termSetTitle = function (title) {
    document.title = String(title);
  };

  // What they call the terminal's input, in the app's language (xterm's own
  // label is English).
  window.__termSetInputLabel = function (label) {
    Terminal.strings.promptLabel = String(label);
    if (term.textarea) {
      term.textarea.setAttribute('aria-label', String(label));
    }
  };

  // The wheel-scroll sensitivity changed while attached (the next init carries it too).
  window.__termSetScrollSensitivity = function (sensitivity) {
    const value = Number(sensitivity);
    if (value > 0) {
      term.options.scrollSensitivity = value;
    }
  };

  window.__reconcileMode = function (mode) {
    settings.mode = String(mode);
  };

  window.__setMouseMode = function (enabled) {
    settings.mouseMode = enabled === true;
  };

  window.__setDesktopWheelMode = function (payload) {
    settings.desktopWheel = payload && typeof payload === 'object' ? payload : null;
  };

  window.__termTraceSupersededFrame = function (kind, sourceGeneration, currentGeneration, byteCount) {
    traceLine('superseded kind=' + kind + ' source=' + sourceGeneration + ' current=' + currentGeneration
      + ' bytes=' + byteCount);
  };

  window.__termTraceNativeInput = function (sequence, source, stage) {
    traceLine('input seq=' + sequence + ' source=' + source + ' stage=' + stage);
  };

  window.__refit = function () {
    applyFont();
    const proposed = fit.proposeDimensions();
    if (!proposed || !(proposed.cols > 0) || !(proposed.rows > 0)) {
      return;
    }
    // Compared with the grid the terminal will have, not the one it has: a
    // resize may still wait behind bytes not yet parsed.
    if (proposed.cols !== grid.cols || proposed.rows !== grid.rows) {
      // The grid takes its new size before the pane hears of it, as a
      // terminal window does: bytes already here are parsed at the old size,
      // and the program's redraw for the new size lands in a grid of that
      // size. A geometry frame that disagrees still has the last word.
      resizeInTurn(proposed.cols, proposed.rows);
      post({ e: 'viewportResize', cols: proposed.cols, rows: proposed.rows });
    }
  };

  // The app's view has the keyboard (or lost it): xterm draws its cursor
  // solid only while its own input has focus, and the app's keys never reach
  // it, so the page follows the view. The input is focused only while the
  // page itself has the focus: a late call must never pull the keyboard back
  // from where the user has taken it.
  let viewFocused = false;
  function followViewFocus() {
    if (viewFocused && document.hasFocus()) {
      term.focus();
    }
  }
  window.addEventListener('focus', followViewFocus);
  window.__termSetFocused = function (focused) {
    viewFocused = focused === true;
    if (viewFocused) {
      followViewFocus();
    } else {
      term.blur();
    }
  };

  window.__setImeArmed = function (armed) {
    settings.imeArmed = armed === true;
  };

  window.__termGetSelection = function () {
    return term.getSelection();
  };

  window.__setCopyMode = function (active) {
    if (active !== true) {
      term.scrollToBottom();
    }
  };

  window.__imeDebugDump = function () {
    return JSON.stringify({
      imeArmed: settings.imeArmed,
      focused: document.activeElement === textarea,
      composing: textarea ? textarea.value.length : 0,
    });
  };

  window.__metricsSettledFlag = false;

  window.__measureAttachGeometry = function (width, height, fontSize) {
    return gridFor(Number(width), Number(height), Number(fontSize) || settings.fontSize);
  };

  // ---- Diagnostics -------------------------------------------------------------
  // Starts counting afresh; `checksum`: also checksum what arrives.
  window.__termDeliveryStatsReset = function (checksum) {
    stats.checksum = checksum === true;
    stats.bytes = 0;
    stats.fnv = 0x811c9dc5;
    stats.parsed = 0;
  };

  // What the page received since the last reset, as JSON text.
  window.__termDeliveryStats = function () {
    return JSON.stringify({
      bytes: stats.bytes,
      fnv: stats.fnv,
      parsed: stats.parsed,
      backlog: window.__termBacklog(),
    });
  };

  // Holds xterm's share of the feed (what arrives waits), or lets it go on:
  // lets a measurement of the delivery path leave xterm's parsing out.
  window.__termHoldFeed = function (hold) {
    feed.held = hold === true;
    pump();
  };

  // The lines on screen, as text (for content checks).
  window.__termScreenText = function () {
    const buffer = term.buffer.active;
    const lines = [];
    for (let y = 0; y < term.rows; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      lines.push(line ? line.translateToString(true) : '');
    }
    return lines.join('\n');
  };

  // The grid, the cursor (where it is, and whether it is drawn), the
  // settings in force and the drawn text, as JSON text.
  window.__termScreenState = function () {
    const buffer = term.buffer.active;
    const rowsElement = container.querySelector('.xterm-rows');
    return JSON.stringify({
      cols: term.cols,
      rows: term.rows,
      cursorX: buffer.cursorX,
      cursorY: buffer.cursorY,
      cursorDrawn: container.querySelector('.xterm-rows .xterm-cursor') !== null,
      drawnText: rowsElement ? rowsElement.textContent : '',
      fontSize: settings.fontSize,
      scrollSensitivity: term.options.scrollSensitivity,
    });
  };

  // Times xterm's parsing of `base64` (decoded), written `repeat` times, on a
  // terminal of its own: the floor the app's delivery path is measured
  // against. The time in milliseconds comes from __termParseMeasurement().
  const parseMeasure = { elapsed: -1 };
  window.__termMeasureParse = function (base64, repeat) {
    const bytes = decodeBase64(base64);
    const probe = new Terminal({ cols: term.cols, rows: term.rows, scrollback: 1000, allowProposedApi: true });
    const probeHost = document.createElement('div');
    probeHost.style.cssText = 'position:absolute;left:-10000px;top:0;width:800px;height:600px;';
    document.body.appendChild(probeHost);
    probe.open(probeHost);
    const times = Math.max(1, Number(repeat) || 1);
    parseMeasure.elapsed = -1;
    const started = performance.now();
    for (let i = 0; i < times - 1; ++i) {
      probe.write(bytes);
    }
    probe.write(bytes, function () {
      parseMeasure.elapsed = performance.now() - started;
      probe.dispose();
      probeHost.remove();
    });
  };
  window.__termParseMeasurement = function () {
    return parseMeasure.elapsed;
  };

  // ---- Start-up ----------------------------------------------------------------
  function settle() {
    applyFont();
    window.__metricsSettledFlag = true;
    post({ e: 'pageLoaded', context: 'initial' });
  }
  if (document.fonts && document.fonts.ready) {
    document.fonts.ready.then(settle, settle);
  } else {
    settle();
  }
})();

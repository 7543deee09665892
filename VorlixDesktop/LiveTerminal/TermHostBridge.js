// Installed by the app in the terminal page at document creation, before any
// of the page's own scripts (after qwebchannel.js, the build stamp and the
// page stream's address).
//
// window.webkit.messageHandlers.termHost.postMessage(body) sends the body as
// JSON text to the app over the web channel; messages posted before the
// channel is up are kept and sent in order once it is. It returns false for a
// body that is not JSON (sent nothing).
//
// The web engine may run this script a second time in a window it already
// ran in (a window kept for the page's document): the window's handler and
// batch runner are defined once and always use the latest run, whose page
// stream belongs to the current document. The window keeps one web channel:
// a second channel would take the transport's answers, and calls of the
// first, still on their way, would be answered to a channel that never made
// them. A later run uses the window's channel, and when the engine gave the
// window a new transport, what that one receives goes to the same channel.
//
// The app's queued page calls arrive in batches, over the page stream (a
// WebSocket on the loopback address, opened with the token the app gave this
// page) or as script calling window.__vorlixRunBatch(calls). Every call,
// [name, [arguments]], runs on its own, so one that throws does not stop the
// others, and a function the page lacks is skipped. The answer to a batch
// says how much the page has received but not yet parsed, and what failed.
(function () {
  'use strict';

  // The window's web channel: its transport, its "termHost" object once
  // it is up, and what waits for that.
  let link = window.__vorlixChannelLink;
  const waiting = [];

  function deliver(text) {
    if (link && link.endpoint) {
      link.endpoint.postMessage(text);
    } else {
      waiting.push(text);
    }
  }

  // Failures since the last answer.
  let failed = 0;
  let firstError = '';

  function runCall(name, args) {
    const fn = window[name];
    if (typeof fn !== 'function') {
      return;
    }
    try {
      fn.apply(window, args);
    } catch (e) {
      failed += 1;
      if (!firstError) {
        firstError = name + ': ' + (e && e.name ? e.name : 'Error') + ' ' + (e && e.message ? e.message : '');
      }
    }
  }

  function report() {
    let backlog = 0;
    if (typeof window.__termBacklog === 'function') {
      try {
        backlog = Number(window.__termBacklog()) || 0;
      } catch (e) {
        backlog = 0;
      }
    }
    const answer = { backlog: backlog, failed: failed, error: firstError };
    failed = 0;
    firstError = '';
    return answer;
  }

  function runBatch(calls) {
    for (let i = 0; i < calls.length; ++i) {
      runCall(calls[i][0], calls[i][1]);
    }
    return report();
  }
  // The first run in this window defines the handler and the runner; every
  // run (the first included) makes itself the one they use.
  let latest = window.__vorlixBridgeLatest;
  if (typeof latest !== 'function') {
    let run;
    latest = function (next) {
      run = next;
    };
    Object.defineProperty(window, '__vorlixBridgeLatest', { value: latest, writable: false, configurable: false });
    const termHost = Object.freeze({
      postMessage: function (body) {
        let text;
        try {
          text = JSON.stringify(body);
        } catch (error) {
          return false;
        }
        if (typeof text !== 'string') {
          return false;
        }
        run.deliver(text);
        return true;
      },
    });
    Object.defineProperty(window, 'webkit', {
      value: Object.freeze({ messageHandlers: Object.freeze({ termHost: termHost }) }),
      writable: false,
      configurable: false,
    });
    Object.defineProperty(window, '__vorlixRunBatch', {
      value: function (calls) {
        return run.runBatch(calls);
      },
      writable: false,
      configurable: false,
    });
  }
  latest(Object.freeze({ deliver: deliver, runBatch: runBatch }));

  const streamAddress = window.__vorlixPageStream;
  delete window.__vorlixPageStream;
  if (streamAddress && typeof WebSocket === 'function') {
    const utf8 = new TextDecoder();
    const stream = new WebSocket('ws://127.0.0.1:' + Number(streamAddress.port) + '/');
    stream.binaryType = 'arraybuffer';
    stream.onopen = function () {
      stream.send(String(streamAddress.token));
    };
    stream.onmessage = function (message) {
      if (typeof message.data === 'string') {
        let batch;
        try {
          batch = JSON.parse(message.data);
        } catch (e) {
          return;
        }
        const calls = Array.isArray(batch.calls) ? batch.calls : [];
        for (let i = 0; i < calls.length; ++i) {
          runCall(calls[i][0], calls[i][1]);
        }
        if (typeof batch.ack === 'number') {
          const answer = report();
          answer.ack = batch.ack;
          stream.send(JSON.stringify(answer));
        }
        return;
      }
      // [4-byte big-endian length][the call as JSON][its bytes]
      const buffer = message.data;
      const entryLength = new DataView(buffer).getUint32(0);
      let call;
      try {
        call = JSON.parse(utf8.decode(new Uint8Array(buffer, 4, entryLength)));
      } catch (e) {
        return;
      }
      runCall(call[0], [new Uint8Array(buffer, 4 + entryLength)].concat(call[1]));
    };
  }

  function sendWaiting() {
    if (link.endpoint) {
      for (const text of waiting.splice(0)) {
        link.endpoint.postMessage(text);
      }
    }
  }

  const transport = typeof qt !== 'undefined' ? qt.webChannelTransport : undefined;
  if (transport) {
    if (!link) {
      link = { transport: transport, endpoint: null, up: [] };
      Object.defineProperty(window, '__vorlixChannelLink', { value: link, writable: false, configurable: false });
      new QWebChannel(transport, function (channel) {
        link.endpoint = channel.objects.termHost || null;
        for (const up of link.up.splice(0)) {
          up();
        }
      });
    } else if (link.transport !== transport) {
      transport.onmessage = link.transport.onmessage;
    }
    if (link.endpoint) {
      sendWaiting();
    } else {
      link.up.push(sendWaiting);
    }
  }
})();

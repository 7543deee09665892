// Installed by the app in the terminal page at document creation, before any
// of the page's own scripts (after qwebchannel.js and the build stamp).
//
// window.webkit.messageHandlers.termHost.postMessage(body) sends the body as
// JSON text to the app over the web channel; messages posted before the
// channel is up are kept and sent in order once it is.
//
// window.__vorlixRunBatch(calls) runs the app's queued page calls, each
// [name, [arguments]]: every call on its own, so one that throws does not stop
// the others, and a function the page lacks is skipped. It answers how many
// bytes the page has received but not yet parsed, and what failed.
(function () {
  'use strict';

  const waiting = [];
  let endpoint = null;

  function deliver(text) {
    if (endpoint) {
      endpoint.postMessage(text);
    } else {
      waiting.push(text);
    }
  }

  const termHost = Object.freeze({
    postMessage: function (body) {
      let text;
      try {
        text = JSON.stringify(body);
      } catch (error) {
        return;
      }
      if (typeof text === 'string') {
        deliver(text);
      }
    },
  });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ termHost: termHost }) }),
    writable: false,
    configurable: false,
  });

  function runBatch(calls) {
    let failed = 0;
    let error = '';
    for (let i = 0; i < calls.length; ++i) {
      const name = calls[i][0];
      const fn = window[name];
      if (typeof fn !== 'function') {
        continue;
      }
      try {
        fn.apply(window, calls[i][1]);
      } catch (e) {
        failed += 1;
        if (!error) {
          error = name + ': ' + (e && e.name ? e.name : 'Error') + ' ' + (e && e.message ? e.message : '');
        }
      }
    }
    let backlog = 0;
    if (typeof window.__termBacklog === 'function') {
      try {
        backlog = Number(window.__termBacklog()) || 0;
      } catch (e) {
        backlog = 0;
      }
    }
    return { backlog: backlog, failed: failed, error: error };
  }
  Object.defineProperty(window, '__vorlixRunBatch', { value: runBatch, writable: false, configurable: false });

  if (typeof qt !== 'undefined' && qt.webChannelTransport) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      endpoint = channel.objects.termHost || null;
      if (endpoint) {
        for (const text of waiting.splice(0)) {
          endpoint.postMessage(text);
        }
      }
    });
  }
})();

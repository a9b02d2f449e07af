/*
 * Browser side of the toolkit. The server renders the whole page; this script
 * turns browser events into JSON posts and applies the operations the server
 * answers with. Protocol: docs/ARCHITECTURE.md, "Browser protocol".
 *
 * Plain ES2017, no dependencies. Markup only ever comes from the server's
 * replies, and nothing here evaluates code.
 */
(function () {
  'use strict';

  var boot = window.WtBoot || {};
  var sid = String(boot.sid || '');
  var basePath = withTrailingSlash(boot.deployPath || '/');
  var keepAliveMs = boot.keepAlive > 0 ? boot.keepAlive : 300000;
  var indicatorDelay = boot.indicatorDelay >= 0 ? boot.indicatorDelay : 500;
  var updateUrl = (boot.deployPath || '/') + '?wtd=' + encodeURIComponent(sid);
  var SCROLL_THROTTLE_MS = 100;

  var queue = [];
  var inFlight = false;
  var sessionLost = false;
  var keepAliveTimer = null;
  var indicatorTimer = null;
  var intervalTimers = {};
  var pendingScrolls = {};

  function withTrailingSlash(path) {
    return path.charAt(path.length - 1) === '/' ? path : path + '/';
  }

  // ---- internal paths -----------------------------------------------------

  function urlForInternalPath(path) {
    return basePath + String(path).replace(/^\/+/, '');
  }

  function currentInternalPath() {
    var pathname = location.pathname;
    if (pathname.indexOf(basePath) !== 0) {
      return '/';
    }
    var rest = pathname.substring(basePath.length);
    try {
      rest = decodeURIComponent(rest);
    } catch (e) {
      // A malformed escape is passed on as the browser shows it.
    }
    return '/' + rest;
  }

  function pushInternalPath(path) {
    if (currentInternalPath() === '/' + String(path).replace(/^\/+/, '')) {
      return;
    }
    history.pushState(null, '', urlForInternalPath(path));
  }

  // ---- requests -----------------------------------------------------------

  function mediaState() {
    var state = {};
    var elements = document.querySelectorAll('audio[id], video[id]');
    for (var i = 0; i < elements.length; ++i) {
      state[elements[i].id] = [elements[i].paused, elements[i].readyState];
    }
    return state;
  }

  function requestBody(events) {
    return JSON.stringify({ media: mediaState(), events: events });
  }

  // An event for a signal the server exposes, named as the server knows it.
  function signalEvent(id, name, args) {
    var event = { s: id + '.' + name };
    if (args) {
      event.a = args;
    }
    return event;
  }

  function isQueued(event) {
    return queue.some(function (queued) { return queued.s === event.s; });
  }

  function post(event) {
    if (sessionLost) {
      return;
    }
    queue.push(event);
    flush();
  }

  function flush() {
    if (inFlight || sessionLost || queue.length === 0) {
      return;
    }
    var events = queue;
    queue = [];
    send(events);
  }

  function send(events) {
    inFlight = true;
    restartKeepAlive();
    armIndicator();
    fetch(updateUrl, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: requestBody(events),
      credentials: 'same-origin'
    })
      .then(handleResponse)
      .catch(function (err) {
        console.error('wt: update failed:', err);
      })
      .then(function () {
        inFlight = false;
        hideIndicator();
        flush();
      });
  }

  function parseJson(text) {
    try {
      return JSON.parse(text);
    } catch (e) {
      return null;
    }
  }

  function handleResponse(response) {
    return response.text().then(function (text) {
      var reply = parseJson(text);
      if (response.status === 404 && reply && reply.error === 'no-session') {
        loseSession();
        return;
      }
      if (!response.ok || !reply || !Array.isArray(reply.ops)) {
        throw new Error('unexpected reply (HTTP ' + response.status + ')');
      }
      applyOps(reply.ops);
    });
  }

  function loseSession() {
    // The server forgot us (expired or restarted): a reload starts a new session.
    sessionLost = true;
    queue = [];
    Object.keys(intervalTimers).forEach(stopTimer);
    clearTimeout(keepAliveTimer);
    location.reload();
  }

  function restartKeepAlive() {
    clearTimeout(keepAliveTimer);
    keepAliveTimer = setTimeout(function () {
      post({ t: 'keepalive' });
    }, keepAliveMs);
  }

  // ---- loading indicator --------------------------------------------------

  function setIndicatorDisplay(display) {
    var indicator = document.querySelector('.Wt-loading');
    if (indicator) {
      indicator.style.display = display;
    }
  }

  function armIndicator() {
    clearTimeout(indicatorTimer);
    indicatorTimer = setTimeout(function () {
      setIndicatorDisplay('');
    }, indicatorDelay);
  }

  function hideIndicator() {
    clearTimeout(indicatorTimer);
    indicatorTimer = null;
    setIndicatorDisplay('none');
  }

  // ---- operations from the server ----------------------------------------

  function byId(id) {
    var el = document.getElementById(id);
    if (!el) {
      throw new Error('no element with id "' + id + '"');
    }
    return el;
  }

  function isMedia(el) {
    return el.tagName === 'AUDIO' || el.tagName === 'VIDEO';
  }

  function parseHtml(html) {
    // <template> parses table rows and list items in any context, and leaves scripts inert.
    var template = document.createElement('template');
    template.innerHTML = html;
    return template.content;
  }

  function insertHtml(parentId, beforeId, html) {
    var parent = byId(parentId);
    var before = beforeId == null ? null : byId(beforeId);
    parent.insertBefore(parseHtml(html), before);
  }

  function removeElement(id) {
    var el = byId(id);
    el.parentNode.removeChild(el);
  }

  function replaceAttributes(id, attrs) {
    var el = byId(id);
    var oldSrc = el.getAttribute('src');
    for (var i = el.attributes.length - 1; i >= 0; --i) {
      var name = el.attributes[i].name;
      if (name !== 'id' && !Object.prototype.hasOwnProperty.call(attrs, name)) {
        el.removeAttribute(name);
      }
    }
    Object.keys(attrs).forEach(function (name) {
      // Setting a media src, even to the same value, restarts loading: touch only changes.
      var value = String(attrs[name]);
      if (name !== 'id' && el.getAttribute(name) !== value) {
        el.setAttribute(name, value);
      }
    });
    if (el.getAttribute('src') !== oldSrc) {
      if (isMedia(el)) {
        el.load();
      } else if (el.tagName === 'SOURCE' && el.parentNode && isMedia(el.parentNode)) {
        el.parentNode.load();
      }
    }
  }

  function mediaCommand(id, command) {
    var el = byId(id);
    if (!isMedia(el)) {
      throw new Error('"' + id + '" is no audio or video element');
    }
    if (command === 'play') {
      var started = el.play();
      if (started && started.catch) {
        started.catch(function (err) {
          console.warn('wt: media "' + id + '" did not start:', err);
        });
      }
    } else if (command === 'pause') {
      el.pause();
    } else if (command === 'stop') {
      el.pause();
      el.currentTime = 0;
    } else {
      console.warn('wt: unknown media command', command);
    }
  }

  function stopTimer(id) {
    clearInterval(intervalTimers[id]);
    delete intervalTimers[id];
  }

  function setTimer(id, ms) {
    stopTimer(id);
    if (ms != null) {
      intervalTimers[id] = setInterval(function () {
        // A slow reply must not pile up ticks of one timer: one pending tick says it all.
        var tick = signalEvent(id, 'timeout');
        if (!isQueued(tick)) {
          post(tick);
        }
      }, ms);
    }
  }

  var operations = {
    insert: insertHtml,
    remove: removeElement,
    attrs: replaceAttributes,
    inner: function (id, html) { byId(id).innerHTML = html; },
    title: function (text) { document.title = text; },
    path: pushInternalPath,
    media: mediaCommand,
    timer: setTimer
  };

  function applyOps(ops) {
    ops.forEach(function (op) {
      var name = Array.isArray(op) ? op[0] : undefined;
      if (!Object.prototype.hasOwnProperty.call(operations, name)) {
        console.warn('wt: unknown operation skipped:', op);
        return;
      }
      try {
        operations[name].apply(null, op.slice(1));
      } catch (err) {
        // One stale id must not cost the rest of the update.
        console.error('wt: operation "' + op[0] + '" failed:', err);
      }
    });
  }

  // ---- browser events -----------------------------------------------------

  function isPlainLeftClick(event) {
    return event.button === 0 && !event.ctrlKey && !event.metaKey &&
      !event.shiftKey && !event.altKey;
  }

  function onClick(event) {
    var target = event.target;
    if (!(target instanceof Element)) {
      return;
    }
    var clickable = target.closest('[data-wt-click]');
    if (clickable && clickable.id) {
      var href = clickable.tagName === 'A' ? clickable.getAttribute('href') : null;
      if (clickable.tagName === 'A' && (href === null || href === '#')) {
        event.preventDefault();
      }
      post(signalEvent(clickable.id, 'click'));
    }
    var anchor = target.closest('a[data-wt-path]');
    if (anchor && isPlainLeftClick(event)) {
      var path = anchor.getAttribute('data-wt-path');
      event.preventDefault();
      pushInternalPath(path);
      post({ t: 'path', p: path });
    }
  }

  function onMediaEnded(event) {
    var el = event.target;
    if (el instanceof Element && el.id && el.hasAttribute('data-wt-ended')) {
      post(signalEvent(el.id, 'ended'));
    }
  }

  function onScroll(event) {
    var el = event.target;
    if (!(el instanceof Element) || !el.id || !el.hasAttribute('data-wt-scroll') ||
        pendingScrolls[el.id]) {
      return;
    }
    // Trailing edge: the report carries the position where the scrolling settled.
    pendingScrolls[el.id] = setTimeout(function () {
      delete pendingScrolls[el.id];
      post(signalEvent(el.id, 'viewport', [el.scrollTop, el.clientHeight]));
    }, SCROLL_THROTTLE_MS);
  }

  function onPageHide() {
    if (sessionLost || !navigator.sendBeacon) {
      return;
    }
    // A string body goes out as text/plain, which needs no preflight.
    navigator.sendBeacon(updateUrl, requestBody([{ t: 'close' }]));
  }

  document.addEventListener('click', onClick);
  // ended and scroll do not bubble; the capture phase still sees them.
  document.addEventListener('ended', onMediaEnded, true);
  document.addEventListener('scroll', onScroll, true);
  window.addEventListener('popstate', function () {
    post({ t: 'path', p: currentInternalPath() });
  });
  window.addEventListener('pagehide', onPageHide);
  // The application may have moved to another internal path while it built the page: the
  // address bar shows where it is, without a history entry of its own.
  if (typeof boot.path === 'string' && boot.path !== currentInternalPath()) {
    history.replaceState(null, '', urlForInternalPath(boot.path));
  }
  // Report at once that a browser runs the page: the server soon ends sessions whose page never
  // does (those of crawlers and scripts). Sending restarts the keep-alive timer.
  post({ t: 'keepalive' });
}());

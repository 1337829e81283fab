// Start-up of the page before the program runs: the URL's parameters become the command line,
// the save folder is read back from the browser's persistent storage (IndexedDB), audio is
// unlocked by the first tap or key, and the history's back becomes the game's back request.
// With ?report=NAME (the browser checks of tools/web/test.sh) the console and the end of the
// run are also posted back to the page's own server.
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  'use strict';
  var SAVE_DIR = '/kelvarine';   // engine/platform/web/OsWeb.cpp
  var params = new URLSearchParams(location.search);

  // ---- the command line: ?gates&sector=3 -> --gates --sector=3 --------------------------
  // Only the page's own options are kept out; every other name is a switch, and the program
  // warns about the ones it does not know, as on the desktop.
  var PAGE_OPTIONS = { report: 1, fetch: 1, 'damage-save': 1 };
  var args = [];
  params.forEach(function (value, name) {
    if (PAGE_OPTIONS[name] || !/^[a-z0-9][a-z0-9-]*$/.test(name)) return;
    args.push(value === '' ? '--' + name : '--' + name + '=' + value);
  });
  Module.arguments = args;

  // ---- reports to the test server ------------------------------------------------------
  var report = params.get('report');
  if (report !== null && !/^[A-Za-z0-9_-]{1,64}$/.test(report)) report = null;
  var pending = [];
  function post(kind, body) {
    if (report === null) return;
    try {
      fetch('/_report/' + report + '/' + kind, { method: 'POST', body: body }).catch(function () {});
    } catch (e) { /* no server: nothing to report to */ }
  }
  function flushLog() {
    if (pending.length) { post('log', pending.join('\n') + '\n'); pending = []; }
  }
  if (report !== null) setInterval(flushLog, 250);
  var print = function (text) {
    console.log(text);
    if (report !== null) pending.push(text);
  };
  Module.print = print;
  Module.printErr = function (text) {
    console.warn(text);
    if (report !== null) pending.push(text);
  };

  function saveFiles() {
    var out = {};
    try {
      FS.readdir(SAVE_DIR).forEach(function (f) {
        if (f === '.' || f === '..') return;
        var path = SAVE_DIR + '/' + f;
        if (FS.isFile(FS.stat(path).mode)) out[f] = FS.readFile(path, { encoding: 'utf8' });
      });
    } catch (e) { /* no folder yet */ }
    return out;
  }

  // ---- persistent storage --------------------------------------------------------------
  var syncing = false, again = false;
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('Save: the browser did not keep the save folder (' + err + ')');
      else if (report !== null) post('persisted', '');
      if (again) { again = false; persist(); }
    });
  }
  Module.kelvarinePersist = persist;

  Module.preRun = Module.preRun || [];
  // This Emscripten's rename() over an existing file leaves the replaced file in the file
  // system's name table: the name then cannot be created again (EEXIST) even once unlinked,
  // and the save's atomic replace is exactly such a rename. The stale entry is dropped here.
  Module.preRun.push(function () {
    var rename = FS.rename;
    FS.rename = function (oldPath, newPath) {
      var replaced = null;
      try {
        var dir = FS.lookupPath(newPath, { parent: true }).node;
        replaced = FS.lookupNode(dir, PATH.basename(newPath));
      } catch (e) { /* nothing there */ }
      var moving = null;
      try { moving = FS.lookupPath(oldPath).node; } catch (e) { /* rename reports it */ }
      rename(oldPath, newPath);
      if (replaced && replaced !== moving && !FS.isDir(replaced.mode)) FS.hashRemoveNode(replaced);
    };
  });
  Module.preRun.push(function () {
    FS.mkdir(SAVE_DIR);
    try {
      FS.mount(IDBFS, {}, SAVE_DIR);
    } catch (e) {
      console.warn('Save: no persistent storage in this browser; progress lasts until the page closes');
      return;
    }
    addRunDependency('kelvarine-save');
    FS.syncfs(true, function (err) {
      if (err) console.warn('Save: cannot read the saved progress back (' + err + ')');
      if (report !== null) {
        post('start-files', JSON.stringify(saveFiles()));
        // A damaged save, as a cut-off write leaves it, for the check that it is copied aside.
        if (params.has('damage-save')) FS.writeFile(SAVE_DIR + '/kelvarine_save.json', '{"version": 3, "sector_st');
      }
      removeRunDependency('kelvarine-save');
    });
  });

  // Files the browser checks hand the program (a recorded input to replay): fetched from the
  // page's own server into /test/ before it starts.
  if (report !== null && params.get('fetch')) {
    Module.preRun.push(function () {
      FS.mkdirTree('/test');
      params.get('fetch').split(',').forEach(function (name) {
        if (!/^[A-Za-z0-9_.-]{1,64}$/.test(name)) return;
        addRunDependency('fetch-' + name);
        fetch('/_files/' + name).then(function (r) { return r.arrayBuffer(); }).then(function (b) {
          FS.writeFile('/test/' + name, new Uint8Array(b));
          removeRunDependency('fetch-' + name);
        });
      });
    });
  }

  // ---- the end of the program ----------------------------------------------------------
  Module.kelvarineExited = function (code) {
    flushLog();
    var shots = {};
    params.getAll('screenshot').forEach(function (path) {
      try { shots[path] = Array.from(FS.readFile(path)); } catch (e) { /* not taken */ }
    });
    post('exit', JSON.stringify({ code: code, files: saveFiles(), screenshots: shots }));
    if (Module.onGameEnded) Module.onGameEnded(code);
  };

  // ---- audio: browsers start a page's sound only after a tap or a key ------------------
  function unlockAudio() {
    var sdl = Module.SDL2;
    var ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
    if (ctx && ctx.state === 'running') {
      ['keydown', 'mousedown', 'touchend', 'pointerup'].forEach(function (t) {
        window.removeEventListener(t, unlockAudio, true);
      });
    }
  }
  ['keydown', 'mousedown', 'touchend', 'pointerup'].forEach(function (t) {
    window.addEventListener(t, unlockAudio, true);
  });

  // ---- fullscreen from a tap ------------------------------------------------------------
  // The game reads a tap in the frame after the browser's touch handler has returned, so a
  // fullscreen asked for by the settings' switch was held back for the next tap (Emscripten
  // makes such requests wait for an input handler). Browsers grant it for a few seconds after
  // a gesture (transient activation), which is when it comes: that counts as in a handler.
  Module.preRun.push(function () {
    if (typeof JSEvents === 'undefined' || !navigator.userActivation) return;
    var inHandler = JSEvents.canPerformEventHandlerRequests;
    JSEvents.canPerformEventHandlerRequests = function () {
      return inHandler.call(JSEvents) || navigator.userActivation.isActive;
    };
  });

  // ---- the phone's back gesture --------------------------------------------------------
  // One history entry of our own: going back from it is the game's back request, and it is
  // put back at once so the next back does the same.
  Module.postRun = Module.postRun || [];
  Module.postRun.push(function () {
    history.pushState({ kelvarine: true }, '');
    window.addEventListener('popstate', function () {
      if (Module._kelvarine_back_request) Module._kelvarine_back_request();
      history.pushState({ kelvarine: true }, '');
    });
  });
})();

// The page's side of the browser build, run before the game's main: the command line from the
// page's query, device facts, the preference store in IndexedDB and audio that starts on the
// first touch. The shell page (shell.html) sets Module.canvas and the loading bar.
(function () {
  var query = new URLSearchParams(window.location.search);
  // ?level=1&stage=0&autopilot=1&lang=German&controls=touch&seed=7&quality=0 mirror the command line
  // (?flags= below is the TRUCK_REMOTE_CONFIG_URL setting).
  // The window the game asks for is the page's; the canvas then follows resizes and the pixel ratio.
  var args = ['--data', '/data', '--prefs', '/prefs/prefs.db',
              '--width', String(Math.max(1, window.innerWidth)), '--height', String(Math.max(1, window.innerHeight))];
  // Only well-formed values reach the game's command line (a page cannot catch what it refuses):
  // level and stage up to three digits, the seed up to nine, quality 0 to 3; anything else is left out.
  var digits = { level: /^[1-9][0-9]{0,2}$/, stage: /^[0-9]{1,3}$/, seed: /^[0-9]{1,9}$/, quality: /^[0-3]$/ };
  ['level', 'stage', 'seed', 'quality'].forEach(function (k) {
    var v = query.get(k);
    if (v !== null && digits[k].test(v)) args.push('--' + k, v);
    else if (v !== null) console.warn('page: ignoring ' + k + '=' + v + ' (not a small whole number)');
  });
  if (query.get('autopilot') === '1') args.push('--autopilot');
  var lang = query.get('lang');
  if (lang && /^[A-Za-z]{2,24}$/.test(lang)) args.push('--lang', lang);
  // A phone drives with the on-screen controls; ?controls=keys or touch says otherwise.
  var controls = query.get('controls');
  var touchDevice = (navigator.maxTouchPoints || 0) > 0 || 'ontouchstart' in window;
  if (controls === 'touch' || controls === 'keys') args.push('--controls', controls);
  else if (touchDevice) args.push('--controls', 'touch');
  Module['arguments'] = args;

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    // What the browser tells about the device; the engine reads these as it reads the desktop's.
    if (navigator.deviceMemory) ENV['TRUCK_SYSTEM_MEMORY_MB'] = String(Math.round(navigator.deviceMemory * 1024));
    if (navigator.hardwareConcurrency) ENV['TRUCK_PROCESSOR_COUNT'] = String(navigator.hardwareConcurrency);
    // ?flags=/path: the remote flags document from a path of this page's own site (another
    // site's address is refused, so a shared link cannot point the game at someone else's flags).
    var flags = query.get('flags');
    if (flags !== null && /^\/[A-Za-z0-9._~\/-]{0,200}$/.test(flags) && flags.indexOf('//') < 0)
      ENV['TRUCK_REMOTE_CONFIG_URL'] = window.location.origin + flags;
    else if (flags !== null) console.warn('page: ignoring flags=' + flags + ' (not a path of this site)');
    // The store lives in IndexedDB; main waits until what was kept there is back in /prefs.
    FS.mkdir('/prefs');
    FS.mount(IDBFS, {}, '/prefs');
    addRunDependency('prefs');
    FS.syncfs(true, function (err) {
      if (err) console.warn('prefs: cannot read the kept store: ' + err);
      removeRunDependency('prefs');
    });
  });

  // One copy to IndexedDB at a time; a commit during a copy asks for one more afterwards.
  var flushing = false, again = false;
  Module['truckFlushStore'] = function () {
    if (flushing) { again = true; return; }
    flushing = true;
    setTimeout(function () {
      FS.syncfs(false, function (err) {
        if (err) console.warn('prefs: cannot keep the store: ' + err);
        flushing = false;
        Module['storeFlushes'] = (Module['storeFlushes'] || 0) + 1;
        if (again) { again = false; Module['truckFlushStore'](); }
      });
    }, 0);
  };
  window.addEventListener('pagehide', function () { Module['truckFlushStore'](); });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') Module['truckFlushStore']();
  });

  // Browsers keep audio silent until the player touches the page: resume OpenAL's contexts then.
  function resumeAudio() {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
    }
  }
  ['pointerdown', 'touchstart', 'keydown'].forEach(function (ev) {
    window.addEventListener(ev, resumeAudio, { capture: true, passive: true });
  });
})();

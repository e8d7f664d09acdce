// Runs before the game: the data folder on the browser's IndexedDB, read in before main.
// Every save ends with Module.skardenPersist(), which copies the folder back; one copy runs
// at a time, and one more follows when a save came during it.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('skarden-data');
  FS.syncfs(true, function (error) {
    if (error) {
      Module.skardenStorageRefused('the stored progress cannot be read (' + error + ')');
    }
    removeRunDependency('skarden-data');
  });
});

Module.skardenStorageKept = true;
Module.skardenStorageRefused = function (why) {
  if (Module.skardenStorageKept) {
    Module.skardenStorageKept = false;
    console.warn('skarden: progress is not kept in this browser: ' + why);
    if (Module.skardenShowNote) Module.skardenShowNote('Progress is not kept in this browser.');
  }
};

(function () {
  var again = false;
  Module.skardenSyncs = 0;
  Module.skardenSyncing = false;
  Module.skardenPersist = function () {
    if (Module.skardenSyncing) {
      again = true;
      return;
    }
    Module.skardenSyncing = true;
    FS.syncfs(false, function (error) {
      Module.skardenSyncing = false;
      Module.skardenSyncs++;
      if (error) {
        Module.skardenStorageRefused('saving failed (' + error + ')');
      }
      if (again) {
        again = false;
        Module.skardenPersist();
      }
    });
  };
})();

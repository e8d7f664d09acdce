#pragma once

namespace Engine::Files {

// What was just written or moved in the data folder is handed to the platform's lasting
// storage. On desktops the file system is that storage already; in a browser the data folder
// lives in memory and this copies it to IndexedDB (in the background, in order).
void Persist();

}  // namespace Engine::Files

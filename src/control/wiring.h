// Where the folders are wired together: every call a lower folder makes into a folder above it
// goes through that folder's callbacks struct, and this fills them all.
#pragma once

namespace control {

// Fills the callbacks of every folder (host, textstore, screen, ex). The program calls it first
// thing in main, and the unit tests' and the fuzz targets' mains call it too, so that they run
// the editor wired as it runs. Calling it again changes nothing.
void wireLayers();

} // namespace control

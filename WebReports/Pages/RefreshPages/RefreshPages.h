#pragma once
// The pages that show a browser how far the first loads of the enterprise
// databases have come: "RefreshStoreOnly" as plain text lines ("1" once
// everything is loaded) and "RefreshStore", a double-buffered pair of frames
// that reload each other every 3 seconds and hand the whole window back to
// the request once every database the user may see is loaded.

// Puts both pages into the page table.
void InstallRefreshPages();

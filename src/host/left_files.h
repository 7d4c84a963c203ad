// Files an editor makes besides its temporary file, found again once its process is gone.
//
// The capture and filter files of the temporary folder carry the editor's process id in their
// names ("si<pid>_XXXXXX", "so<pid>_XXXXXX", the pid in hexadecimal). A file made elsewhere (the
// new copy a write makes beside the user's file) is listed, before it is made and for as long as
// it exists, in the note "tmz_<pid>.files" of the temporary folder: one slot of NoteSlotSize
// bytes per kind of transient file (host::TransientFile), holding the file's name and the name
// of the user's file it stands for, each NUL-ended; a slot of NULs lists nothing. The note goes
// once no slot lists a file. tmzrec reads the same layout.
#pragma once

namespace host {

constexpr int NoteSlots = 4;
constexpr int NoteSlotSize = 4608;

// What a file an editor left behind holds, by its kind.
enum class LeftFile {
    Disposable,  // nothing the user lacks: removed once its editor is gone
    OnlyGoodCopy // may hold the only good copy of a text: kept, listed and offered back by tmzrec
};
LeftFile kindOfLeftFile(int kind);

// Lists (name non-null) or clears the transient file of the kind in this run's note; original is
// the user's file it stands for. Only kinds made outside the temporary folder are noted.
void noteLeftFile(int kind, const char* name, const char* original);
// Async-signal-safe: removes this run's note (the crash hand-off removes the files it lists).
void removeLeftFilesNote();
// Removes from the folder what editors of this user that no longer run left there and that
// holds nothing the user lacks: stray capture and filter files, and the disposable files their
// notes list (a note goes once it lists nothing kept). Files of a running editor are never
// touched.
void removeLeftFiles(const char* folder);
// The same for one name of the folder, for a caller that walks the folder for more than this.
void removeLeftFile(const char* folder, const char* name);
// Whether the folder's entry name is the old contents ("tmz_o<pid>_<n>") that an editor, gone
// now, kept of the file while it rewrote it in place: the file may be cut short, and tmzrec
// gives them back.
bool isOldContentsOf(const char* folder, const char* name, const char* fullName);

} // namespace host

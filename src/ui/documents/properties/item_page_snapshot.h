#pragma once
// The snapshot the notes and tasks pages edit: its metadata object, whose
// every change also writes the summary into the header object. Both come
// from other users; when either is missing (it did not decrypt or read) the
// check logs why, naming the caller, and answers false so that the page ends
// with IDCANCEL. A metadata that does not know its header is given the
// snapshot's.
class vellumcrest_object_info;

bool PrepareItemPageSnapshot(vellumcrest_object_info& info, const char* function);

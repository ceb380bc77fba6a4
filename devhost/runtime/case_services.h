// The host's case and character-set services. Each gives the same bytes as
// the matching table of GCB.xlttabs, so the module's routine path and table
// path agree.
#pragma once

extern "C" {
// Upper- or lower-cases len bytes in place (translation indexes 2 and 3).
int svc_wzstrup(char* buf, int len);
int svc_wzstrlo(char* buf, int len);
// Translates src into dst through translation index 0 (wzsxcch) or 1
// (wzsxrch); a dst longer than src is filled with the translated blank.
int svc_wzsxcch(const char* src, int srclen, char* dst, int dstlen, int one);
int svc_wzsxrch(const char* src, int srclen, char* dst, int dstlen, int one);
}

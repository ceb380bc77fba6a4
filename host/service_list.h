/* The host services the module calls, each once: its name, the name of its
 * identifier (kSvc... in services.h, svc::... in the recording doubles), its
 * vector and slot in GCB.svcvec, and its parameters. Every service returns int.
 *
 * Each reader defines a macro of five arguments and expands
 * QVO_SERVICES(ITS_MACRO): the declarations and identifiers (services.h), the
 * stubs (stubs.S), the export map (module/exports.map.in), and on the stand-in's
 * side the host's table, the recording doubles and the stub test. Plain macros
 * only, so that the assembler and the export map can read it too.
 *
 * wzrlchr reads a signed decimal number: 0 when read, *count nonzero when
 * digits were found.
 */
#ifndef QVO_HOST_SERVICE_LIST_H
#define QVO_HOST_SERVICE_LIST_H

/* clang-format off */
#define QVO_SERVICES(X)                                                                           \
  X(wzrlchr, Wzrlchr, 0, 320, (const char* text, int len, int zero, int* count, int64_t* value))  \
  X(wzstrlo, Wzstrlo, 0, 330, (char* buf, int len))                                               \
  X(wzstrup, Wzstrup, 0, 331, (char* buf, int len))                                               \
  X(wzsxcch, Wzsxcch, 4, 7, (const char* src, int srclen, char* dst, int dstlen, int one))        \
  X(wzsxrch, Wzsxrch, 4, 39, (const char* src, int srclen, char* dst, int dstlen, int one))       \
  X(xfxbic, Xfxbic, 39, 19, (XFREQ* req, void* handle))                                           \
  X(xfxbin, Xfxbin, 39, 20, (XFREQ* req, void* handle))                                           \
  X(xfxbpc, Xfxbpc, 39, 21, (XFREQ* req, void* handle))                                           \
  X(xfxbpn, Xfxbpn, 39, 22, (XFREQ* req, void* handle))                                           \
  X(xfrdel, Xfrdel, 39, 25, (void* xfctx, void* handle))                                          \
  X(xfrname, Xfrname, 39, 27,                                                                     \
    (void* xfctx, const char* name, int len, int kind, XFINFO* info, void** handle))              \
  X(znamsuf, Znamsuf, 39, 192,                                                                    \
    (int mode, const char* name, int len, char* base, int baselen, int* width))
/* clang-format on */

#endif

// The blocks a host reads first: the image information block, the entry
// list and the descriptor of the registration routine.
#include "host/image.h"

#include "module/build_stamp.h"
#include "module/exports.h"

extern "C" {
// Declared extern so these const objects keep external linkage and stay visible to the host by
// name.
extern const MCNINFO vi_mcn;
extern const void* const mcn_pcns[2];
extern const PCNENTRY pcn_QVOWUPIF;
}

namespace {
const char kCopyright[] = "Copyright (c) 2026 The qvowupif developers. All rights reserved.";
}

const PCNENTRY pcn_QVOWUPIF = {
    .head = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    .w8 = 1024,
    .w16 = 1024,
    .name = "qvowupif",
    .routine = qvowupif,
    .w48 = 1,
    .w56 = 0,
    .w64 = 0,
    .w72 = 15,
};

// The closing null ends the entry list after its one descriptor.
const void* const mcn_pcns[2] = {&pcn_QVOWUPIF, nullptr};

const MCNINFO vi_mcn = {
    .eyecatcher = "QVO_Image_Information=",
    .word24 = 1,
    .zero28 = {},
    .eight = 8,
    .release = "1.00",
    .release_id = "1.00.QV00B000001",
    .build_date = QVO_BUILD_DATE,
    .zero78 = {},
    .pcns = mcn_pcns,
    .copyright = kCopyright,
    .digits = "001",
};

// 22 characters and a NUL, so zero-filling leaves the two NULs the 24-byte field ends with.
static_assert(sizeof("QVO_Image_Information=") == 23);
static_assert(sizeof("1.00.QV00B000001") == 17);
// 11 characters and a NUL fill the 12-byte build_date exactly, leaving no room for a longer date.
static_assert(sizeof(QVO_BUILD_DATE) == 12, "build date is Mon dd yyyy");

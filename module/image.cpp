// The blocks a host reads first: the image information block, the entry
// list and the descriptor of the registration routine.
#include "host/exports.h"
#include "host/image.h"
#include "module/build_stamp.h"

extern "C" {
extern const MCNINFO vi_mcn;
extern const void* const mcn_pcns[2];
extern const PCNENTRY pcn_QVOWUPIF;
}

namespace {
const char kCopyright[] = "Copyright (c) 2026 The qvowupif developers. All rights reserved.";
}

const PCNENTRY pcn_QVOWUPIF = {
    {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    1024,
    1024,
    "qvowupif",
    qvowupif,
    1,
    0,
    0,
    15,
};

const void* const mcn_pcns[2] = {&pcn_QVOWUPIF, nullptr};

const MCNINFO vi_mcn = {
    "QVO_Image_Information=",
    1,
    {},
    8,
    "1.00",
    "1.00.QV00B000001",
    QVO_BUILD_DATE,
    {},
    mcn_pcns,
    kCopyright,
    "001",
};

static_assert(sizeof("QVO_Image_Information=") == 23);
static_assert(sizeof("1.00.QV00B000001") == 17);
static_assert(sizeof(QVO_BUILD_DATE) == 12, "build date is Mon dd yyyy");

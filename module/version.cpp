// The version-control record and the routine that copies it out.
#include <cstring>

#include "host/image.h"
#include "module/build_stamp.h"
#include "module/exports.h"

namespace {

const char kEmpty[] = "";
const char kReleaseId[] = "1.00.QV00B00000100";
const char kLocation[] = "/qvo/build/qvowupif/x86_64/rel";
const char kToken2[] = "0000000000000000001";
const char kHotfix[] = "QVO_VERSION_HOTFIX_NUMBER=                                       ";
const char kToken3[] = "00000000000000000000000000000000000000000000000000000000000000001";
const char kDescription[] = "VERCON_IMAGE_DESCRIPTION=                                        ";

static_assert(sizeof(kReleaseId) == 19);
static_assert(sizeof(kLocation) == 31);
static_assert(sizeof(kToken2) == 20);
static_assert(sizeof(kHotfix) == 66);
static_assert(sizeof(kToken3) == 66);
static_assert(sizeof(kDescription) == 66);
// Www Mmm dd hh:mm:ss ZZZ yyyy: 28 characters with a three-letter zone such as
// UTC, more with a longer abbreviation (CEST, +0530).
static_assert(sizeof(QVO_BUILD_TEXT) >= 29, "build text is Www Mmm dd hh:mm:ss ZZZ yyyy");

const VERCON info = {
    .release_id = kReleaseId,
    .location = kLocation,
    .empty16 = kEmpty,
    .build_time = QVO_BUILD_TIME,
    .code4 = "qvof",
    .token1 = "QV0TOK01",
    .code3 = "fnc",
    .token2 = kToken2,
    .empty64 = kEmpty,
    .version = "version",
    .colons = "::",
    .empty88 = kEmpty,
    .hotfix = kHotfix,
    .token3 = kToken3,
    .description = kDescription,
    .code5 = "wupif",
    .build_text = QVO_BUILD_TEXT,
    .zero = {},
};

}  // namespace

// Copies the version record word for word; the area may have any alignment.
void rzvercn1(void* area) { memcpy(area, &info, sizeof info); }

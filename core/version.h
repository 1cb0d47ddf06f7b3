#pragma once

// The build's version numbers and names, its donor lists and the copyright
// table of the engine and the components it contains.

#include "core/typedefs.h"

#define VERSION_SHORT_NAME "orvik"
#define VERSION_NAME "Orvik Engine"
#define VERSION_MAJOR 1
#define VERSION_MINOR 0
#define VERSION_PATCH 0
// The release status word and the build name.
#define VERSION_STATUS "dev"
#define VERSION_BUILD "custom_build"
#define VERSION_YEAR 2026
// The source revision the build was made from; empty when none is known.
#define VERSION_HASH ""
// The three numbers in one: major * 65536 + minor * 256 + patch.
#define VERSION_HEX ((VERSION_MAJOR << 16) | (VERSION_MINOR << 8) | VERSION_PATCH)

// One named list of donors or sponsors, ending with a null entry.
struct DonorList {
	const char *key;
	const char *const *names;
};

enum {
	DONOR_LIST_COUNT = 8,
	COPYRIGHT_INFO_COUNT = 51,
};

// In the order the donor dictionary lists them.
extern const DonorList DONOR_LISTS[DONOR_LIST_COUNT];

// One licensed part of a component: the licence expression, the source
// path patterns it covers and its copyright statements.
struct CopyrightPart {
	const char *license;
	const char *const *files;
	const char *const *copyright_statements;
	int file_count;
	int copyright_count;
};

struct CopyrightComponent {
	const char *name;
	const CopyrightPart *parts;
	int part_count;
};

// The engine itself first, then its logo and icon, then the components.
extern const CopyrightComponent COPYRIGHT_INFO[COPYRIGHT_INFO_COUNT];

#include "core/version.h"

// The build's version, donor and copyright data.

// The name lists are empty for this build; each ends with a null entry.
static const char *const platinum_sponsors[] = { nullptr };
// To fill a list, put the names in front of the null entry. No count has to change, but the null
// must stay last, since nothing else shows where the names stop.
static const char *const gold_sponsors[] = { nullptr };
static const char *const silver_sponsors[] = { nullptr };
static const char *const bronze_sponsors[] = { nullptr };
static const char *const mini_sponsors[] = { nullptr };
static const char *const gold_donors[] = { nullptr };
static const char *const silver_donors[] = { nullptr };
static const char *const bronze_donors[] = { nullptr };

// The size comes from DONOR_LIST_COUNT, not from the rows. One row too many fails to compile; one
// too few compiles and leaves an empty row at the end, so the constant and the rows change
// together. Each string repeats the name of the array beside it, and the compiler does not check
// that the two match.
const DonorList DONOR_LISTS[DONOR_LIST_COUNT] = {
	{ "platinum_sponsors", platinum_sponsors },
	{ "gold_sponsors", gold_sponsors },
	{ "silver_sponsors", silver_sponsors },
	{ "bronze_sponsors", bronze_sponsors },
	{ "mini_sponsors", mini_sponsors },
	{ "gold_donors", gold_donors },
	{ "silver_donors", silver_donors },
	{ "bronze_donors", bronze_donors },
};

// Copyright table: the file patterns and statements of every part, then the
// parts of every component, then the components.

static const char *const files_0[] = { "*" };
// Two strings, hence the statement count 2 in parts_0. Without the comma between them the compiler
// would join the literals into one string, and the count would be one higher than the array.
static const char *const copyright_0[] = { "2025-2026, Orvik Engine contributors.", "2025-2026, The Orvik maintainers." };
// Four patterns without a folder, matching the file count 4 in parts_1. The other pattern arrays
// hold one entry each.
static const char *const files_1[] = { "icon.png", "icon.svg", "logo.png", "logo.svg" };
static const char *const copyright_1[] = { "2026, The Orvik maintainers." };
static const char *const files_2[] = { "thirdparty/assimp/" };
static const char *const copyright_2[] = { "2006-2020, assimp team" };
static const char *const files_3[] = { "thirdparty/android/billing/" };
static const char *const copyright_3[] = { "2010, The Android Open Source Project" };
static const char *const files_4[] = { "thirdparty/android/downloader/" };
static const char *const copyright_4[] = { "2012, The Android Open Source Project" };
static const char *const files_5[] = { "thirdparty/android/licensing/" };
static const char *const copyright_5[] = { "2010, The Android Open Source Project" };
static const char *const files_6[] = { "thirdparty/sdl/" };
static const char *const copyright_6[] = { "1997-2020, Sam Lantinga" };
static const char *const files_7[] = { "thirdparty/ode/" };
// The commas are inside the string, so the list of names is one statement and its count in parts_5
// is 1.
static const char *const copyright_7[] = { "2001-2003, Russell L. Smith, Alen Ladavac, Nguyen Binh" };
static const char *const files_8[] = { "thirdparty/bullet/" };
static const char *const copyright_8[] = { "2003-2013, Erwin Coumans" };
// This folder and the next lie inside thirdparty/bullet/, so a file there fits more than one
// pattern, besides the "*" of files_0. The narrower parts come after the general one in parts_6;
// no field in the rows says which takes precedence.
static const char *const files_9[] = { "thirdparty/bullet/collision/gjk_epa2/" };
static const char *const copyright_9[] = { "2008, Nathanael Presson" };
static const char *const files_10[] = { "thirdparty/bullet/linear_math/" };
static const char *const copyright_10[] = { "2011, Ole Kniemeyer, MAXON" };
// Names a single file, so anything else put in thirdparty/certs/ would fit only the "*" of
// files_0.
static const char *const files_11[] = { "thirdparty/certs/ca-certificates.crt" };
// Statements are free text: this one, like several below, has no year, so the part before a first
// comma cannot be relied on as a date.
static const char *const copyright_11[] = { "Mozilla Contributors" };
static const char *const files_12[] = { "thirdparty/cvtt/" };
static const char *const copyright_12[] = { "2018, Eric Lasota", "2018, Microsoft Corp." };
static const char *const files_13[] = { "thirdparty/enet/" };
static const char *const copyright_13[] = { "2002-2020, Lee Salzman" };
static const char *const files_14[] = { "thirdparty/etc2comp/" };
static const char *const copyright_14[] = { "2015, Etc2Comp Authors" };
// Three parts share thirdparty/fonts/ and are told apart by file name. The asterisk covers a
// family of files here and in files_16, while files_17 names one font file.
static const char *const files_15[] = { "thirdparty/fonts/DroidSans*.ttf" };
static const char *const copyright_15[] = { "2008, The Android Open Source Project" };
static const char *const files_16[] = { "thirdparty/fonts/NotoSans*.ttf" };
static const char *const copyright_16[] = { "2012, Google Inc." };
static const char *const files_17[] = { "thirdparty/fonts/Hack_Regular.ttf" };
static const char *const copyright_17[] = { "2018, Source Foundry Authors", "2003, Bitstream Inc." };
static const char *const files_18[] = { "thirdparty/freetype/" };
static const char *const copyright_18[] = { "1996-2020, David Turner, Robert Wilhelm, and Werner Lemberg." };
static const char *const files_19[] = { "thirdparty/glad/" };
static const char *const copyright_19[] = { "2013-2020, David Herberth" };
static const char *const files_20[] = { "thirdparty/jpeg_compressor/" };
static const char *const copyright_20[] = { "2012, Rich Geldreich" };
static const char *const files_21[] = { "thirdparty/libogg/" };
static const char *const copyright_21[] = { "2002, Xiph.org Foundation" };
static const char *const files_22[] = { "thirdparty/libvorbis/" };
static const char *const copyright_22[] = { "2002-2015, Xiph.org Foundation" };
static const char *const files_23[] = { "thirdparty/libpng/" };
static const char *const copyright_23[] = { "1995-2019, The PNG Reference Library Authors." };
static const char *const files_24[] = { "thirdparty/libsimplewebm/" };
static const char *const copyright_24[] = { "2016, Blazej Szczygiel" };
static const char *const files_25[] = { "thirdparty/libvpx/" };
static const char *const copyright_25[] = { "2010, The WebM Project authors." };
// Lies inside thirdparty/libsimplewebm/, which files_24 covers, yet belongs to another component:
// files_24 is used by parts_19 and this array by parts_20. Renaming the outer folder means editing
// both paths.
static const char *const files_26[] = { "thirdparty/libsimplewebm/libwebm/" };
static const char *const copyright_26[] = { "2010, Google Inc." };
static const char *const files_27[] = { "thirdparty/libtheora/" };
static const char *const copyright_27[] = { "2002-2009, Xiph.org Foundation" };
static const char *const files_28[] = { "thirdparty/libwebp/" };
static const char *const copyright_28[] = { "2010, Google Inc." };
static const char *const files_29[] = { "thirdparty/mbedtls/" };
static const char *const copyright_29[] = { "The Mbed TLS Contributors" };
static const char *const files_30[] = { "thirdparty/minimp3/" };
static const char *const copyright_30[] = { "lieff" };
static const char *const files_31[] = { "thirdparty/miniupnpc/" };
static const char *const copyright_31[] = { "2005-2020, Thomas Bernard" };
static const char *const files_32[] = { "thirdparty/minizip/" };
// Three separate strings, the longest statement array, so its row in parts_26 ends in 1, 3.
static const char *const copyright_32[] = { "1998-2010, Gilles Vollant", "2007-2008, Even Rouault", "2009-2010, Mathias Svensson" };
static const char *const files_33[] = { "thirdparty/clipper/" };
static const char *const copyright_33[] = { "2010-2017, Angus Johnson" };
static const char *const files_34[] = { "thirdparty/easing/" };
static const char *const copyright_34[] = { "2001, Robert Penner" };
static const char *const files_35[] = { "thirdparty/fastlz/" };
static const char *const copyright_35[] = { "2005-2020, Ariya Hidayat" };
static const char *const files_36[] = { "thirdparty/hq2x/" };
static const char *const copyright_36[] = { "2016, Bruno Ribeiro" };
static const char *const files_37[] = { "thirdparty/libjingle/" };
static const char *const copyright_37[] = { "2012-2013, Google Inc." };
static const char *const files_38[] = { "thirdparty/mikktspace/" };
static const char *const copyright_38[] = { "2011, Morten S. Mikkelsen" };
static const char *const files_39[] = { "thirdparty/opensimplex/" };
static const char *const copyright_39[] = { "2014, Stephen M. Cameron", "2015, Kurt Spencer" };
static const char *const files_40[] = { "thirdparty/pcg/" };
static const char *const copyright_40[] = { "2014, M.E. O'Neill" };
static const char *const files_41[] = { "thirdparty/smaz/" };
static const char *const copyright_41[] = { "2006-2009, Salvatore Sanfilippo" };
static const char *const files_42[] = { "thirdparty/stb/" };
static const char *const copyright_42[] = { "Sean Barrett" };
static const char *const files_43[] = { "thirdparty/polypartition/" };
static const char *const copyright_43[] = { "2011, Ivan Fratric" };
static const char *const files_44[] = { "thirdparty/yuv2rgb/" };
static const char *const copyright_44[] = { "2008-2011, Robin Watts" };
static const char *const files_45[] = { "thirdparty/nanosvg/" };
static const char *const copyright_45[] = { "2013-2014, Mikko Mononen" };
static const char *const files_46[] = { "thirdparty/opus/" };
static const char *const copyright_46[] = { "2001-2011, Xiph.Org, Skype Limited, Octasic, Jean-Marc Valin, Timothy B. Terriberry, CSIRO, Gregory Maxwell, Mark Borgerding, Erik de Castro Lopo" };
static const char *const files_47[] = { "thirdparty/pcre2/" };
static const char *const copyright_47[] = { "1997-2020, University of Cambridge" };
static const char *const files_48[] = { "thirdparty/pvrtccompressor/" };
static const char *const copyright_48[] = { "Jeffrey Lim" };
static const char *const files_49[] = { "thirdparty/recastnavigation/" };
static const char *const copyright_49[] = { "2009, Mikko Mononen" };
static const char *const files_50[] = { "thirdparty/squish/" };
static const char *const copyright_50[] = { "2006, Simon Brown" };
static const char *const files_51[] = { "thirdparty/tinyexr/" };
static const char *const copyright_51[] = { "2014-2020, Syoyo Fujita" };
static const char *const files_52[] = { "thirdparty/vhacd/" };
static const char *const copyright_52[] = { "2011, Khaled Mamou" };
static const char *const files_53[] = { "thirdparty/wslay/" };
// The commas between the years are part of the text; this is one statement, counted as 1 in
// parts_47.
static const char *const copyright_53[] = { "2011, 2012, 2015, Tatsuhiro Tsujikawa" };
static const char *const files_54[] = { "thirdparty/xatlas/" };
static const char *const copyright_54[] = { "2018-2020, Jonathan Young" };
static const char *const files_55[] = { "thirdparty/zlib/" };
static const char *const copyright_55[] = { "1995-2017, Jean-loup Gailly and Mark Adler" };
// Numbering starts at 0, so this pair belongs to the 57th part. The numbers exist only in the
// source names and are not stored in the tables, so a new pair can take the next free one wherever
// its component is listed.
static const char *const files_56[] = { "thirdparty/zstd/" };
static const char *const copyright_56[] = { "2016-2020, Facebook, Inc." };

// A row holds the licence name, the pattern array, the statement array, then the lengths of those
// two arrays in that order. Here 1, 2 means one pattern, "*", and two statements. An array stored
// as a pointer loses its size, so the lengths must follow each edit of the strings: too small
// hides entries, too large leads a reader past the end.
static const CopyrightPart parts_0[] = {
	{ "Expat", files_0, copyright_0, 1, 2 },
};
static const CopyrightPart parts_1[] = {
	{ "CC-BY-4.0", files_1, copyright_1, 4, 1 },
};
static const CopyrightPart parts_2[] = {
	{ "BSD-3-clause", files_2, copyright_2, 1, 1 },
};
// One component with three parts: the licence is the same, but each folder has its own statement.
// From here the part array numbers fall behind the file numbers: this array uses files_3 to
// files_5, so parts_4 starts at files_6.
static const CopyrightPart parts_3[] = {
	{ "Apache-2.0", files_3, copyright_3, 1, 1 },
	{ "Apache-2.0", files_4, copyright_4, 1, 1 },
	{ "Apache-2.0", files_5, copyright_5, 1, 1 },
};
static const CopyrightPart parts_4[] = {
	{ "Zlib", files_6, copyright_6, 1, 1 },
};
static const CopyrightPart parts_5[] = {
	{ "BSD-3-clause", files_7, copyright_7, 1, 1 },
};
// Covers files_8 to files_10, which widens the gap between the two numberings from 2 to 4: parts_7
// uses files_11.
static const CopyrightPart parts_6[] = {
	{ "Zlib", files_8, copyright_8, 1, 1 },
	{ "Zlib", files_9, copyright_9, 1, 1 },
	{ "Zlib", files_10, copyright_10, 1, 1 },
};
static const CopyrightPart parts_7[] = {
	{ "MPL-2.0", files_11, copyright_11, 1, 1 },
};
static const CopyrightPart parts_8[] = {
	{ "Expat", files_12, copyright_12, 1, 2 },
};
static const CopyrightPart parts_9[] = {
	{ "Expat", files_13, copyright_13, 1, 1 },
};
static const CopyrightPart parts_10[] = {
	{ "Apache-2.0", files_14, copyright_14, 1, 1 },
};
static const CopyrightPart parts_11[] = {
	{ "Apache-2.0", files_15, copyright_15, 1, 1 },
};
static const CopyrightPart parts_12[] = {
	{ "OFL-1.1", files_16, copyright_16, 1, 1 },
};
// The licence field may combine names: "and" joins two here and in parts_19, while parts_36 lists
// alternatives with "or". The whole string is therefore not always the name of one licence.
static const CopyrightPart parts_13[] = {
	{ "Expat and Bitstream Vera Fonts Copyright", files_17, copyright_17, 1, 2 },
};
static const CopyrightPart parts_14[] = {
	{ "FTL", files_18, copyright_18, 1, 1 },
};
static const CopyrightPart parts_15[] = {
	{ "Expat", files_19, copyright_19, 1, 1 },
};
// A part marked public-domain still carries a statement, so its pointers and counts are filled in
// like those of the licensed parts.
static const CopyrightPart parts_16[] = {
	{ "public-domain", files_20, copyright_20, 1, 1 },
};
static const CopyrightPart parts_17[] = {
	{ "BSD-3-clause", files_21, copyright_21, 1, 1 },
	{ "BSD-3-clause", files_22, copyright_22, 1, 1 },
};
static const CopyrightPart parts_18[] = {
	{ "Zlib", files_23, copyright_23, 1, 1 },
};
static const CopyrightPart parts_19[] = {
	{ "Expat and BSD-3-clause", files_24, copyright_24, 1, 1 },
};
// The last array with more than one row. It brings the gap between part and file numbers to 6,
// where it stays: parts_21 uses files_27 and parts_50 uses files_56.
static const CopyrightPart parts_20[] = {
	{ "BSD-3-clause", files_25, copyright_25, 1, 1 },
	{ "BSD-3-clause", files_26, copyright_26, 1, 1 },
};
static const CopyrightPart parts_21[] = {
	{ "BSD-3-clause", files_27, copyright_27, 1, 1 },
};
static const CopyrightPart parts_22[] = {
	{ "BSD-3-clause", files_28, copyright_28, 1, 1 },
};
static const CopyrightPart parts_23[] = {
	{ "Apache-2.0", files_29, copyright_29, 1, 1 },
};
static const CopyrightPart parts_24[] = {
	{ "CC0-1.0", files_30, copyright_30, 1, 1 },
};
static const CopyrightPart parts_25[] = {
	{ "BSD-3-clause", files_31, copyright_31, 1, 1 },
};
static const CopyrightPart parts_26[] = {
	{ "Zlib", files_32, copyright_32, 1, 3 },
};
static const CopyrightPart parts_27[] = {
	{ "BSL-1.0", files_33, copyright_33, 1, 1 },
};
static const CopyrightPart parts_28[] = {
	{ "BSD-3-clause", files_34, copyright_34, 1, 1 },
};
static const CopyrightPart parts_29[] = {
	{ "Expat", files_35, copyright_35, 1, 1 },
};
static const CopyrightPart parts_30[] = {
	{ "Expat", files_36, copyright_36, 1, 1 },
};
static const CopyrightPart parts_31[] = {
	{ "BSD-3-clause", files_37, copyright_37, 1, 1 },
};
static const CopyrightPart parts_32[] = {
	{ "Zlib", files_38, copyright_38, 1, 1 },
};
// The order of the last two numbers matters. Swapped to 2, 1 this row would still compile, but a
// reader would look for a second pattern that files_39 does not have and miss the second
// statement.
static const CopyrightPart parts_33[] = {
	{ "Unlicense", files_39, copyright_39, 1, 2 },
};
static const CopyrightPart parts_34[] = {
	{ "Apache-2.0", files_40, copyright_40, 1, 1 },
};
static const CopyrightPart parts_35[] = {
	{ "BSD-3-clause", files_41, copyright_41, 1, 1 },
};
static const CopyrightPart parts_36[] = {
	{ "public-domain or Unlicense or Expat", files_42, copyright_42, 1, 1 },
};
static const CopyrightPart parts_37[] = {
	{ "Expat", files_43, copyright_43, 1, 1 },
};
static const CopyrightPart parts_38[] = {
	{ "BSD-3-clause", files_44, copyright_44, 1, 1 },
};
static const CopyrightPart parts_39[] = {
	{ "Zlib", files_45, copyright_45, 1, 1 },
};
static const CopyrightPart parts_40[] = {
	{ "BSD-3-clause", files_46, copyright_46, 1, 1 },
};
static const CopyrightPart parts_41[] = {
	{ "BSD-3-clause", files_47, copyright_47, 1, 1 },
};
static const CopyrightPart parts_42[] = {
	{ "BSD-3-clause", files_48, copyright_48, 1, 1 },
};
static const CopyrightPart parts_43[] = {
	{ "Zlib", files_49, copyright_49, 1, 1 },
};
static const CopyrightPart parts_44[] = {
	{ "Expat", files_50, copyright_50, 1, 1 },
};
static const CopyrightPart parts_45[] = {
	{ "BSD-3-clause", files_51, copyright_51, 1, 1 },
};
static const CopyrightPart parts_46[] = {
	{ "BSD-3-clause", files_52, copyright_52, 1, 1 },
};
static const CopyrightPart parts_47[] = {
	{ "Expat", files_53, copyright_53, 1, 1 },
};
static const CopyrightPart parts_48[] = {
	{ "Expat", files_54, copyright_54, 1, 1 },
};
static const CopyrightPart parts_49[] = {
	{ "Zlib", files_55, copyright_55, 1, 1 },
};
static const CopyrightPart parts_50[] = {
	{ "BSD-3-clause", files_56, copyright_56, 1, 1 },
};

const CopyrightComponent COPYRIGHT_INFO[COPYRIGHT_INFO_COUNT] = {
	{ "Orvik Engine", parts_0, 1 },
	{ "Orvik Engine logo and icon", parts_1, 1 },
	{ "Open Asset Import Library (FBX parser)", parts_2, 1 },
	{ "The Android Open Source Project", parts_3, 3 },
	{ "Simple DirectMedia Layer", parts_4, 1 },
	{ "Open Dynamics Engine", parts_5, 1 },
	{ "Bullet Continuous Collision Detection and Physics Library", parts_6, 3 },
	{ "CA certificates", parts_7, 1 },
	{ "Convection Texture Tools Stand-Alone Kernels", parts_8, 1 },
	{ "ENet", parts_9, 1 },
	{ "Etc2Comp", parts_10, 1 },
	{ "DroidSans font", parts_11, 1 },
	{ "Noto Sans font", parts_12, 1 },
	{ "Hack font", parts_13, 1 },
	{ "The FreeType Project", parts_14, 1 },
	{ "glad", parts_15, 1 },
	{ "jpeg-compressor", parts_16, 1 },
	{ "OggVorbis", parts_17, 2 },
	{ "libpng", parts_18, 1 },
	{ "libsimplewebm", parts_19, 1 },
	{ "The WebM Project", parts_20, 2 },
	{ "OggTheora", parts_21, 1 },
	{ "WebP codec", parts_22, 1 },
	{ "Mbed TLS", parts_23, 1 },
	{ "MiniMP3", parts_24, 1 },
	{ "MiniUPnPc", parts_25, 1 },
	{ "MiniZip", parts_26, 1 },
	{ "Clipper", parts_27, 1 },
	{ "Robert Penner's Easing Functions", parts_28, 1 },
	{ "FastLZ", parts_29, 1 },
	{ "hq2x implementation", parts_30, 1 },
	{ "libjingle", parts_31, 1 },
	{ "Tangent Space Normal Maps implementation", parts_32, 1 },
	{ "OpenSimplex Noise", parts_33, 1 },
	{ "Minimal PCG32 implementation", parts_34, 1 },
	{ "SMAZ", parts_35, 1 },
	{ "stb libraries", parts_36, 1 },
	{ "PolyPartition", parts_37, 1 },
	{ "YUV2RGB", parts_38, 1 },
	{ "NanoSVG", parts_39, 1 },
	{ "Opus", parts_40, 1 },
	{ "PCRE2", parts_41, 1 },
	{ "PvrTcCompressor", parts_42, 1 },
	{ "Recast", parts_43, 1 },
	{ "libSquish", parts_44, 1 },
	{ "TinyEXR", parts_45, 1 },
	{ "V-HACD", parts_46, 1 },
	{ "Wslay", parts_47, 1 },
	{ "xatlas", parts_48, 1 },
	{ "zlib", parts_49, 1 },
	{ "Zstandard", parts_50, 1 },
};

// The x87's outcomes on the pairs of soft_extended_recorded_test.cpp, as digests; printed by
// that test with INTERSECT_DIFF_RECORD=1 on x86-64, which checks them against the x87 on
// every run there.
const Recorded recorded_digests[] = {
    {"addition", 0, 0x09ca9b8bb88a0470},  // uniform bits
    {"addition", 1, 0xcdbdea5a8ea6803c},  // near 1
    {"addition", 2, 0x15b606b5b46ef74e},  // near overflow
    {"addition", 3, 0xdafefd955dfaf313},  // near underflow
    {"addition", 4, 0xcb48f941a9adc129},  // subnormals
    {"addition", 5, 0xb58a6c9da8cd547c},  // exact ties
    {"addition", 6, 0x2431775604447274},  // cancellations
    {"addition", 7, 0x5950a8e027f10e49},  // special encodings
    {"subtraction", 0, 0x89b495b94cd6ff9e},  // uniform bits
    {"subtraction", 1, 0x3a23a23092d0e61d},  // near 1
    {"subtraction", 2, 0x0b41c029d6937ec5},  // near overflow
    {"subtraction", 3, 0x1f87c12b619d344c},  // near underflow
    {"subtraction", 4, 0xdd5e300eaed27779},  // subnormals
    {"subtraction", 5, 0xe1d40a775703feb5},  // exact ties
    {"subtraction", 6, 0xfd399b9a46f92053},  // cancellations
    {"subtraction", 7, 0x10c0ead5b0814224},  // special encodings
    {"multiplication", 0, 0x9f497a05aff4b682},  // uniform bits
    {"multiplication", 1, 0x36ad239eebd99d0f},  // near 1
    {"multiplication", 2, 0xd62ff86457bf955d},  // near overflow
    {"multiplication", 3, 0xc21b2b5b5abd40d5},  // near underflow
    {"multiplication", 4, 0xf0be1be942e11ed6},  // subnormals
    {"multiplication", 5, 0x0314286724b0aef9},  // exact ties
    {"multiplication", 6, 0xddcf5372775e3220},  // cancellations
    {"multiplication", 7, 0x3427c8b77b93c711},  // special encodings
    {"division", 0, 0x753159b60a6347fd},  // uniform bits
    {"division", 1, 0x66c019741bab12c4},  // near 1
    {"division", 2, 0x9ea273ccdcc15ca3},  // near overflow
    {"division", 3, 0x461d9b64736dfb3d},  // near underflow
    {"division", 4, 0x57556f2943e29ee6},  // subnormals
    {"division", 5, 0xedeee785cfc9bd53},  // exact ties
    {"division", 6, 0x806c87bfb78a80e8},  // cancellations
    {"division", 7, 0x406c7ef4559931c5},  // special encodings
    {"square root", 0, 0xbcff5b1a74f638e8},  // uniform bits
    {"square root", 1, 0x5ce34c71d4bccb75},  // near 1
    {"square root", 2, 0xc55ade35f0064e01},  // near overflow
    {"square root", 3, 0xc06f564549663d9b},  // near underflow
    {"square root", 4, 0xf6f23a27cff97d5b},  // subnormals
    {"square root", 5, 0xdcbfcfba63dbaa8e},  // exact ties
    {"square root", 6, 0x1dffa3946d007cac},  // cancellations
    {"square root", 7, 0x0c039813e5d30589},  // special encodings
    {"comparisons", 0, 0xd4f3bae1c2d39fc9},  // uniform bits
    {"comparisons", 1, 0xbf3b557c9aba4a1a},  // near 1
    {"comparisons", 2, 0x0773c61f45443d7a},  // near overflow
    {"comparisons", 3, 0x2164279f02e4f87a},  // near underflow
    {"comparisons", 4, 0xac758c84d89e0f0c},  // subnormals
    {"comparisons", 5, 0x7d16856cbc648895},  // exact ties
    {"comparisons", 6, 0x8ac4a13f5aadcefa},  // cancellations
    {"comparisons", 7, 0xd366e5465c027969},  // special encodings
    {"truncation to int32", 0, 0x8cf1c6437366f194},  // any bits
    {"truncation to int32", 1, 0x303dcaff4b1150ca},  // near whole numbers
    {"truncation to int32", 2, 0xb1aed8f3c0d7117e},  // beside the ends of the range
    {"truncation to int32", 3, 0xe01f618c1473a125},  // subnormals
    {"conversion", 0, 0xc47721a3ce48432e},  // int32
    {"conversion", 1, 0x0c740d1e2f7ef207},  // int64
};

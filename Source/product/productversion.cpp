#include "productfacts.h"

#ifndef TW_PRODUCT_VERSION
#error "TW_PRODUCT_VERSION must name the product version, e.g. 1.7.4"
#endif

#define TW_WIDE_TEXT_(text) L##text
#define TW_WIDE_TEXT(text) TW_WIDE_TEXT_ (text)

const wchar_t* const product::kProductVersion = TW_WIDE_TEXT (TW_PRODUCT_VERSION);

// The OCR link: the host's flat OCR interface, forwarded to an OCR engine
// library that lies in the module's own folder. The engine is loaded on
// first use and unloaded when no user is left; OCRInitialize holds it until
// OCRUninitialize. Arguments and results pass through unchanged, one native
// word for each of the interface's 32-bit words. Every export answers 7 when
// the engine is not available. The module is built once per engine; the
// build names the engine's file (OCR_ENGINE_FILE, "glyphcore.dll" or
// "glyphcorex.dll", found as "libglyphcore.so" ...).
#pragma once

#include <cstdint>

#define OCR_EXPORT extern "C" __attribute__((visibility("default")))

constexpr int32_t kOcrNotAvailable = 7;

// 1 when the engine can be loaded (it is unloaded again unless held).
OCR_EXPORT int32_t OCRIsAvailable();
OCR_EXPORT int32_t OCRInitialize(intptr_t a, intptr_t b, intptr_t c);
// The engine's own uninitialize, then the hold of OCRInitialize released:
// nonzero when that unloaded the engine, else the users left.
OCR_EXPORT int32_t OCRUninitialize(intptr_t a);
OCR_EXPORT int32_t OCRGetProductName(intptr_t a, intptr_t b);
// Run with the module's folder as working directory.
OCR_EXPORT int32_t OCRListFormats(intptr_t a, intptr_t b);
OCR_EXPORT int32_t OCRPreferences(intptr_t a, intptr_t b);
// Run with the module's folder as working directory.
OCR_EXPORT int32_t OCRProcessImagesEx(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f,
                                      intptr_t g, intptr_t h);
// Run with the module's folder as working directory; 7 as well for an
// engine that lacks it.
OCR_EXPORT int32_t OCRProcessImagesEx2(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
// Only while the engine is loaded.
OCR_EXPORT int32_t OCRSetFlags(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
OCR_EXPORT int32_t OCRGetCurrentLanguage(intptr_t a);
OCR_EXPORT int32_t OCRSetCurrentLanguage(intptr_t a);
OCR_EXPORT int32_t OCRGetLanguageInfo(intptr_t a, intptr_t b);

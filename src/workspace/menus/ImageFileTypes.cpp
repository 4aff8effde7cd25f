/*
 * Maps the save dialog's entries, counted from 1, to format codes and default extensions through
 * one table, and supplies both dialogs' filters as '|'-separated pairs of name and pattern.
 */
#include "workspace/menus/ImageFileTypes.h"

#include <array>

namespace quarzo::imagefiles {

namespace {

// One save entry: the format code the exporter takes and the extension proposed for it.
struct SaveType {
    int formatCode;
    const char* extension;
};

// The save dialog's entries in order.
constexpr std::array<SaveType, 10> kSaveTypes = {{
    {1, "jpg"},    // JPEG
    {2, "png"},    // PNG
    {9, "psd"},    // Photoshop
    {3, "tif"},    // TIFF
    {4, "pcx"},    // PCX
    {5, "tga"},    // Targa
    {10, "wbmp"},  // wireless bitmap
    {6, "bmp"},    // Windows bitmap
    {7, "wmf"},    // Windows metafile
    {8, "emf"},    // enhanced metafile
}};

}  // namespace

// All Images is the first entry, index 1, and All Files is the last.
QString openFilter() {
    return QStringLiteral(
        "All Images|*.jpg;*.gif;*.bmp;*.png;*.psd;*.tif;*.pcx;*.tga;*.wbmp;*.wmf;*.emf;*.ico;*.tla|"
        "Joint Photographic Experts Group  <JPG>|*.jpg|Graphics Interchange Format  <GIF>|*.gif|"
        "Windows Bitmap  <BMP>|*.bmp|Portable Network Graphics  <PNG>|*.png|Photoshop  "
        "<PSD>|*.psd|Tagged Image File  <TIF>|*.tif|ZSoft PaintBrush  <PCX>|*.pcx|Truevision "
        "Targa  <TGA>|*.tga|Wireless Bitmap  <WBMP>|*.wbmp|Windows Meta File  <WMF>|*.wmf|Windows "
        "Enhanced Meta File <EMF>|*.emf|Windows Icon File <ICO>|*.ico|All Files|*.*");
}

// The entries are in the same order as kSaveTypes, and all three index functions rely on that.
QString saveFilter() {
    return QStringLiteral(
        "Joint Photographic Experts Group  <JPG>|*.jpg|Portable Network Graphics  <PNG>|*.png|"
        "Photoshop  <PSD>|*.psd|Tagged Image File  <TIF>|*.tif|ZSoft PaintBrush  <PCX>|*.pcx|"
        "Truevision Targa  <TGA>|*.tga|Wireless Bitmap  <WBMP>|*.wbmp|Windows Bitmap  "
        "<BMP>|*.bmp|Windows Metafile  <WMF>|*.wmf|Windows Enhanced Metafile  <EMF>|*.emf");
}

// A linear search that returns the 1-based position of the first match. For example, code 6 gives
// 8, the bmp entry.
int saveFilterIndexOf(int formatCode) {
    for (std::size_t i = 0; i < kSaveTypes.size(); ++i)
        if (kSaveTypes[i].formatCode == formatCode)
            return int(i) + 1;
    return 0;
}

int formatCodeOfSaveFilter(int filterIndex) {
    if (filterIndex < 1 || filterIndex > int(kSaveTypes.size()))
        return 0;
    return kSaveTypes[std::size_t(filterIndex - 1)].formatCode;
}

// An index of 0 or one above 10 returns an empty string, not a read outside the table.
QString extensionOfSaveFilter(int filterIndex) {
    if (filterIndex < 1 || filterIndex > int(kSaveTypes.size()))
        return {};
    return QString::fromLatin1(kSaveTypes[std::size_t(filterIndex - 1)].extension);
}

}  // namespace quarzo::imagefiles

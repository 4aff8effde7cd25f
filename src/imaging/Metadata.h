#pragma once

#include <QList>
#include <QString>

namespace quarzo {

struct MetadataEntry {
    QString key;
    QString value;
    friend bool operator==(const MetadataEntry&, const MetadataEntry&) = default;
};

// One metadata list of an image. `keep` is set true after an image is opened from a file: the
// entries then travel with the image and are written again when it is saved in a format that
// can hold them.
struct MetadataList {
    QList<MetadataEntry> entries;
    bool keep = false;

    QString value(const QString& key) const {
        for (const MetadataEntry& e : entries)
            if (e.key == key)
                return e.value;
        return {};
    }
    friend bool operator==(const MetadataList&, const MetadataList&) = default;
};

}  // namespace quarzo

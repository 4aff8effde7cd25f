/*
 * Gives a test a temporary folder that holds a newly created empty patient archive. Construction
 * ends the test run through qFatal if the archive cannot be created, and the folder is removed
 * when the object is destroyed.
 */
#pragma once

#include "records/data/Archive.h"

#include <QTemporaryDir>
#include <QtTest>

namespace quarzo::testing {

// A temporary application folder holding an empty patient archive.
class TestFolder {
  public:
    TestFolder() {
        const Status created = archive::create(archive::pathIn(m_dir.path()));
        if (!created)
            qFatal("cannot create the test archive: %s", qPrintable(created.error().description));
    }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

  private:
    QTemporaryDir m_dir;
};

}  // namespace quarzo::testing

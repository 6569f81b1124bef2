#pragma once

#include <QString>
#include <QTemporaryDir>

// A program folder made fresh for one test: <folder>/Data/VELDORData.mdb is
// a copy of the sample database (or absent, or whatever the test puts there).
class TestFolder
{
public:
    TestFolder();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString databasePath() const;

    // Copies the delivered sample database into Data/.
    bool installSample();
    // An empty database of the program's schema in Data/, without rows; or
    // of layout 3, as a program before gate rules left it.
    bool installEmptySchema();
    bool installLayout3Schema();
    // Runs SQL text (several statements) on the test's database file.
    bool runSql(const QString &sql) const;
    // One value read from the test's database file with the sqlite3 CLI-free
    // path: a fresh connection of its own.
    QVariant scalar(const QString &sql) const;

    static QString sampleDatabase();
    // The scripts that make an empty plan file of this version, in order:
    // without the rules of whole rows, so that a test can set up rows
    // another program might have left (tests of those rules add them).
    static QStringList schemaScripts();

private:
    bool installScripts(const QStringList &scripts);
    QTemporaryDir m_dir;
};

#pragma once

#include <QString>
#include <QStringList>
#include <utility>

namespace shelvar {

// A Windows INI file read and written line by line, so that writing one key
// leaves every other line, comment, order, line ending and the encoding (GBK
// or UTF-8) exactly as they were. Section and key names match without regard
// to case, as Windows does.
class IniFile {
public:
    explicit IniFile(QString path);

    // Re-reads the file; false when it exists but cannot be read.
    bool load();
    bool exists() const;
    const QString& path() const { return path_; }
    QString errorText() const { return error_; }

    QString value(const QString& section, const QString& key, const QString& fallback) const;
    bool contains(const QString& section, const QString& key) const;
    // The keys of a section with their values, in the file's order; comment
    // lines (";") and lines without "=" are left out.
    QList<std::pair<QString, QString>> entries(const QString& section) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    // Writes the file back and reads every key set since the last load or
    // save back from the written file; false with errorText() when the file
    // cannot be written, was unreadable when loaded, or a key does not read
    // back as set (a character the file's encoding cannot hold).
    bool save();

private:
    int findSection(const QString& section) const;
    int findKey(int sectionLine, const QString& key) const;

    QString path_;
    QStringList lines_;
    QString newline_ = QStringLiteral("\r\n");
    bool gbk_ = false;
    bool bom_ = false;
    QString error_;
    bool unreadable_ = false;
    struct Written {
        QString section, key, value;
    };
    QList<Written> written_;
};

} // namespace shelvar

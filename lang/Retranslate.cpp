/*
 * Applies language texts to a QObject tree. textOr tries the current language, then English, then
 * the caller's fallback. Retranslate calls it once per binding, passing the property's present
 * value as that fallback.
 */
#include "lang/Retranslate.h"

#include "lang/LangTexts.h"

#include <QObject>
#include <QVariant>

namespace lang {

QString textOr(const QString& key, const QString& fallback) {
    const QString own = text(key);
    if (!own.isEmpty())
        return own;
    const QString english = englishText(key);
    return english.isEmpty() ? fallback : english;
}

QStringList Retranslate(QObject& root, std::span<const TextBinding> table) {
    QStringList missing;
    for (const TextBinding& b : table) {
        QObject* target = &root;
        if (b.objectName && *b.objectName) {
            const QString name = QString::fromLatin1(b.objectName);
            // Comparing with the root's own name first lets a binding name the root; otherwise
            // findChild searches all descendants.
            if (root.objectName() != name)
                target = root.findChild<QObject*>(name);
        }
        if (!target) {
            missing << QString::fromLatin1(b.objectName);
            continue;
        }
        const QString current = target->property(b.property).toString();
        target->setProperty(b.property, textOr(QString::fromLatin1(b.key), current));
    }
    return missing;
}

} // namespace lang

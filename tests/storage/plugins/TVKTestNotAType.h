#pragma once

#include <QObject>

// A Qt plug-in whose principal class does not conform to TVKTamsel10TypeProtocol.
class TVKTestNotAType final : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.quillmarsh.Tamsel.test.TVKTestNotAType")

public:
    explicit TVKTestNotAType(QObject *parent = nullptr);
    ~TVKTestNotAType() override;
    Q_DISABLE_COPY_MOVE(TVKTestNotAType)
};

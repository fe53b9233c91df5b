#pragma once

#include <QObject>
#include <QtGlobal>

// Implemented by every row view controller of a row stack: 0 gives the row its starting
// background, 1 the other one.
class TVKSetBackgroundProtocol
{
public:
    virtual ~TVKSetBackgroundProtocol() = default;
    virtual void setBackground(quint64 background) = 0;
};

#define TVKSetBackgroundProtocol_iid "com.quillmarsh.Tamsel.TVKSetBackgroundProtocol"
Q_DECLARE_INTERFACE(TVKSetBackgroundProtocol, TVKSetBackgroundProtocol_iid)

/*
 * Constructs the plug-in object under its QObject parent, adding nothing else.
 */
#include "TVKTestNotAType.h"

TVKTestNotAType::TVKTestNotAType(QObject *parent) : QObject(parent) { }

TVKTestNotAType::~TVKTestNotAType() = default;

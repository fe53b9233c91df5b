/*
 * Defining the destructor out of line gives the interface's vtable one home.
 */
#include "companion/QLMPropertyListRepresentationProtocol.h"

QLMPropertyListRepresentationProtocol::~QLMPropertyListRepresentationProtocol() = default;

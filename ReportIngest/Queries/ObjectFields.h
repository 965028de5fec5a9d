#pragma once
// The field rows of a site object as its Fields column stores them: the
// reader of the database layer (Database/Objects/ObjectFieldsXML.h).

#include "Database/Objects/ObjectFieldsXML.h"

using ObjectField = DatabaseField;

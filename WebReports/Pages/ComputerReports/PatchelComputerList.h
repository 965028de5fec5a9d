#pragma once
// The computers of one Patchel: "RelevantComputerListReport" (the
// computers it is relevant on now, "Affected Computers", with the time it
// last became relevant) and "RemediatedComputerListReport" (those with a
// result that is not relevant now, "Remediated Computers", with the time
// it last stopped being relevant), under the Patchel's summary box.
// Parameter "Patchel": the object identifier of the Patchel's site display
// name and number.

#include "WebReports/Web/ReportCore/ReportBase.h"

class ReportPatchelComputerList : public ReportBase {
public:
    explicit ReportPatchelComputerList(PageContext& context) : ReportBase(context) {}
    void PrintReport() override;
};

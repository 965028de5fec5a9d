#pragma once
// The Overview's charts of counts by severity: a column chart over time (one
// column per severity), a line chart over time (one count), both with a
// range selector whose choices the time-interval function gives, and a pie
// (one slice per severity and one for computers without any).

#include <cstdint>
#include <string>

#include "WebReports/Pages/Overview/OverviewData.h"
#include "WebReports/Web/Charts/FlexChart.h"

class WebReportsGraphNodeList;

class SeverityColumnChart : public FlexChart {
public:
    SeverityColumnChart(WebReportsHTML& writer, std::string id, const WebReportsGraphNodeList& nodes,
                        std::uint32_t width, std::uint32_t height);
    void Write() override;

private:
    void WriteChartDataFunction();
    const WebReportsGraphNodeList& nodes_;
};

class SeverityLineChart : public FlexChart {
public:
    SeverityLineChart(WebReportsHTML& writer, std::string id, std::string seriesLabel,
                      const WebReportsGraphNodeList& nodes, std::uint32_t width, std::uint32_t height);
    void Write() override;

private:
    void WriteChartDataFunction();
    std::string seriesLabel_;
    const WebReportsGraphNodeList& nodes_;
};

class SeverityPieChart : public FlexChart {
public:
    SeverityPieChart(WebReportsHTML& writer, std::string id, const SeverityComputerCounts& severities,
                     std::int32_t total, std::uint32_t width, std::uint32_t height);
    void Write() override;

private:
    void WriteChartDataFunction();
    SeverityComputerCounts severities_;
    std::int32_t total_;
};

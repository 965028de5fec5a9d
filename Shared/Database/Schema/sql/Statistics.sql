-- Property statistics: each computer's last sample of a numeric property, and
-- time bins (5 minutes, 1 hour, 1 day) holding integrals over time of the sums
-- over computers of the sample moments.

-- object: statistics_floorTime
{verb} FUNCTION statistics_floorTime(atTime double precision, duration double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
    SELECT (trunc(atTime)::bigint - trunc(atTime)::bigint % CASE WHEN duration = 300 THEN 3600 ELSE 86400 END)::double precision
$$

-- object: statistics_ensureBinsExist
{verb} FUNCTION statistics_ensureBinsExist(siteID integer, analysisID integer, propertyID integer, duration integer,
                                           startTime integer, endTime integer, positiveInfinity double precision,
                                           negativeInfinity double precision) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    serverID smallint;
    first integer := startTime - startTime % duration;
    last integer := CASE WHEN endTime % duration = 0 THEN endTime ELSE endTime - endTime % duration + duration END;
    binStart integer;
BEGIN
    SELECT d.ServerID INTO serverID FROM DBINFO d;
    binStart := first;
    WHILE binStart < last LOOP
        INSERT INTO STATISTICAL_BINS (SiteID, AnalysisID, PropertyID, StartTime, Duration, IntegralT_SumC_SampleRate,
            IntegralT_SumC_1, IntegralT_SumC_T, IntegralT_SumC_T2, IntegralT_SumC_SampleInterval,
            IntegralT_SumC_Success, IntegralT_SumC_SumV_1, IntegralT_SumC_SumV_X, IntegralT_SumC_SumV_X2,
            IntegralT_SumC_SumV_X3, IntegralT_SumC_SumV_X4, IntegralT_SumC_SumV_T, IntegralT_SumC_SumV_T2,
            IntegralT_SumC_SumV_TX, IntegralT_SumC_SumV_XIsNonZero, IntegralT_SumC_SumV_LnAbsX,
            IntegralT_SumC_SumV_Ln2AbsX, IntegralT_SumC_SumV_Ln3AbsX, IntegralT_SumC_SumV_Ln4AbsX,
            IntegralT_SumC_SumV_TXIsNonZero, IntegralT_SumC_SumV_T2XIsNonZero, IntegralT_SumC_SumV_TLnAbsX,
            MinT_MinC_MinV_X, MaxT_MaxC_MaxV_X, MinT_MinC_SumV_X, MaxT_MaxC_SumV_X, MinT_SumC_SumV_X, MaxT_SumC_SumV_X,
            OriginServerID)
        VALUES (statistics_ensureBinsExist.siteID, statistics_ensureBinsExist.analysisID,
                statistics_ensureBinsExist.propertyID, binStart, statistics_ensureBinsExist.duration,
                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                positiveInfinity, negativeInfinity, positiveInfinity, negativeInfinity, 0, 0, serverID);
        binStart := binStart + duration;
    END LOOP;
END
$$

-- object: statistics_ensureBinRangeExists
{verb} FUNCTION statistics_ensureBinRangeExists(siteID integer, analysisID integer, propertyID integer,
                                                t0 double precision, t1 double precision,
                                                positiveInfinity double precision, negativeInfinity double precision)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    e0 double precision;
    e1 double precision;
    firstDuration double precision;
BEGIN
    SELECT max(b.StartTime) + 300, min(b.StartTime) INTO e1, e0 FROM STATISTICAL_BINS b
     WHERE b.SiteID = statistics_ensureBinRangeExists.siteID AND b.AnalysisID = statistics_ensureBinRangeExists.analysisID
       AND b.PropertyID = statistics_ensureBinRangeExists.propertyID;
    e1 := coalesce(e1, t0);
    IF e1 < t1 THEN
        PERFORM statistics_ensureBinsExist(siteID, analysisID, propertyID, 300, e1::integer, t1::integer,
                                           positiveInfinity, negativeInfinity);
    END IF;
    SELECT min(b.StartTime) INTO e0 FROM STATISTICAL_BINS b
     WHERE b.SiteID = statistics_ensureBinRangeExists.siteID AND b.AnalysisID = statistics_ensureBinRangeExists.analysisID
       AND b.PropertyID = statistics_ensureBinRangeExists.propertyID;
    IF t0 < e0 THEN
        SELECT b.Duration INTO firstDuration FROM STATISTICAL_BINS b
         WHERE b.SiteID = statistics_ensureBinRangeExists.siteID
           AND b.AnalysisID = statistics_ensureBinRangeExists.analysisID
           AND b.PropertyID = statistics_ensureBinRangeExists.propertyID AND b.StartTime = e0
         LIMIT 1;
        PERFORM statistics_ensureBinsExist(siteID, analysisID, propertyID, firstDuration::integer, t0::integer,
                                           e0::integer, positiveInfinity, negativeInfinity);
    END IF;
END
$$

-- object: statistics_update
{verb} FUNCTION statistics_update(siteID integer, analysisID integer, propertyID integer, computerID integer,
    reportNumber bigint, t0 double precision, t1 double precision, t double precision, sampleInterval double precision,
    success double precision, sumV_1 double precision, sumV_X double precision, sumV_X2 double precision,
    sumV_X3 double precision, sumV_X4 double precision, sumV_XIsNonZero double precision, sumV_LnAbsX double precision,
    sumV_Ln2AbsX double precision, sumV_Ln3AbsX double precision, sumV_Ln4AbsX double precision,
    minV_X double precision, maxV_X double precision) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    serverID smallint;
    s STATISTICAL_SAMPLES%ROWTYPE;
    firstStart double precision;
    windows integer[] := ARRAY[300, 3600, 86400];
    lows double precision[];
    highs double precision[];
    w integer;
    oldStart bigint;
    newStart bigint;
    i integer;
BEGIN
    SELECT d.ServerID INTO serverID FROM DBINFO d;
    SELECT * INTO s FROM STATISTICAL_SAMPLES x
     WHERE x.SiteID = statistics_update.siteID AND x.AnalysisID = statistics_update.analysisID
       AND x.PropertyID = statistics_update.propertyID AND x.ComputerID = statistics_update.computerID;
    IF s.Time IS NOT NULL AND t0 < s.Time THEN
        RETURN;
    END IF;
    SELECT max(b.StartTime) INTO firstStart FROM STATISTICAL_BINS b
     WHERE b.SiteID = statistics_update.siteID AND b.AnalysisID = statistics_update.analysisID
       AND b.PropertyID = statistics_update.propertyID AND b.OriginServerID = serverID AND b.StartTime <= t0;
    UPDATE STATISTICAL_BINS b SET
        IntegralT_SumC_SampleRate = b.IntegralT_SumC_SampleRate + o.d / sampleInterval,
        IntegralT_SumC_1 = b.IntegralT_SumC_1 + o.d,
        IntegralT_SumC_SampleInterval = b.IntegralT_SumC_SampleInterval + o.d * sampleInterval,
        IntegralT_SumC_T = b.IntegralT_SumC_T + o.d * t,
        IntegralT_SumC_T2 = b.IntegralT_SumC_T2 + o.d * t * t,
        IntegralT_SumC_Success = b.IntegralT_SumC_Success + o.d * success,
        IntegralT_SumC_SumV_1 = b.IntegralT_SumC_SumV_1 + o.d * sumV_1,
        IntegralT_SumC_SumV_X = b.IntegralT_SumC_SumV_X + o.d * sumV_X,
        IntegralT_SumC_SumV_X2 = b.IntegralT_SumC_SumV_X2 + o.d * sumV_X2,
        IntegralT_SumC_SumV_X3 = b.IntegralT_SumC_SumV_X3 + o.d * sumV_X3,
        IntegralT_SumC_SumV_X4 = b.IntegralT_SumC_SumV_X4 + o.d * sumV_X4,
        IntegralT_SumC_SumV_XIsNonZero = b.IntegralT_SumC_SumV_XIsNonZero + o.d * sumV_XIsNonZero,
        IntegralT_SumC_SumV_LnAbsX = b.IntegralT_SumC_SumV_LnAbsX + o.d * sumV_LnAbsX,
        IntegralT_SumC_SumV_Ln2AbsX = b.IntegralT_SumC_SumV_Ln2AbsX + o.d * sumV_Ln2AbsX,
        IntegralT_SumC_SumV_Ln3AbsX = b.IntegralT_SumC_SumV_Ln3AbsX + o.d * sumV_Ln3AbsX,
        IntegralT_SumC_SumV_Ln4AbsX = b.IntegralT_SumC_SumV_Ln4AbsX + o.d * sumV_Ln4AbsX,
        IntegralT_SumC_SumV_T = b.IntegralT_SumC_SumV_T + o.d * sumV_1 * t,
        IntegralT_SumC_SumV_T2 = b.IntegralT_SumC_SumV_T2 + o.d * sumV_1 * t * t,
        IntegralT_SumC_SumV_TX = b.IntegralT_SumC_SumV_TX + o.d * sumV_X * t,
        IntegralT_SumC_SumV_TXIsNonZero = b.IntegralT_SumC_SumV_TXIsNonZero + o.d * sumV_XIsNonZero * t,
        IntegralT_SumC_SumV_T2XIsNonZero = b.IntegralT_SumC_SumV_T2XIsNonZero + o.d * sumV_XIsNonZero * t * t,
        IntegralT_SumC_SumV_TLnAbsX = b.IntegralT_SumC_SumV_TLnAbsX + o.d * sumV_LnAbsX * t,
        MinT_MinC_MinV_X = least(b.MinT_MinC_MinV_X, minV_X),
        MinT_MinC_SumV_X = least(b.MinT_MinC_SumV_X, sumV_X),
        MaxT_MaxC_MaxV_X = greatest(b.MaxT_MaxC_MaxV_X, maxV_X),
        MaxT_MaxC_SumV_X = greatest(b.MaxT_MaxC_SumV_X, sumV_X),
        MinT_SumC_SumV_X = b.MinT_SumC_SumV_X + CASE
            WHEN s.Time IS NOT NULL AND b.StartTime < s.Time AND s.Time <= b.StartTime + b.Duration THEN
                CASE WHEN sumV_X < o.low THEN sumV_X - o.low ELSE 0 END
            ELSE sumV_X END,
        MaxT_SumC_SumV_X = b.MaxT_SumC_SumV_X + CASE
            WHEN s.Time IS NOT NULL AND b.StartTime < s.Time AND s.Time <= b.StartTime + b.Duration THEN
                CASE WHEN sumV_X > o.high THEN sumV_X - o.high ELSE 0 END
            ELSE sumV_X END
      FROM (SELECT x.StartTime AS start, x.Duration AS length,
                   least(t1, x.StartTime + x.Duration) - greatest(t0, x.StartTime) AS d,
                   CASE x.Duration WHEN 300 THEN s.Min_5min_SumV_X WHEN 3600 THEN s.Min_1hr_SumV_X
                                   ELSE s.Min_1day_SumV_X END AS low,
                   CASE x.Duration WHEN 300 THEN s.Max_5min_SumV_X WHEN 3600 THEN s.Max_1hr_SumV_X
                                   ELSE s.Max_1day_SumV_X END AS high
              FROM STATISTICAL_BINS x
             WHERE x.SiteID = statistics_update.siteID AND x.AnalysisID = statistics_update.analysisID
               AND x.PropertyID = statistics_update.propertyID AND x.OriginServerID = serverID
               AND x.StartTime < t1 AND x.StartTime >= firstStart) o
     WHERE b.SiteID = statistics_update.siteID AND b.AnalysisID = statistics_update.analysisID
       AND b.PropertyID = statistics_update.propertyID AND b.OriginServerID = serverID
       AND b.StartTime = o.start AND b.Duration = o.length;

    IF s.Time IS NULL THEN
        INSERT INTO STATISTICAL_SAMPLES (SiteID, AnalysisID, PropertyID, ComputerID, Time, Success, SumV_1, SumV_X,
            SumV_X2, SumV_X3, SumV_X4, SumV_XIsNonZero, SumV_LnAbsX, SumV_Ln2AbsX, SumV_Ln3AbsX, SumV_Ln4AbsX, MinV_X,
            MaxV_X, Min_5min_SumV_X, Max_5min_SumV_X, Min_1hr_SumV_X, Max_1hr_SumV_X, Min_1day_SumV_X, Max_1day_SumV_X,
            ReportNumber)
        VALUES (siteID, analysisID, propertyID, computerID, t1, success, sumV_1, sumV_X, sumV_X2, sumV_X3, sumV_X4,
                sumV_XIsNonZero, sumV_LnAbsX, sumV_Ln2AbsX, sumV_Ln3AbsX, sumV_Ln4AbsX, minV_X, maxV_X,
                sumV_X, sumV_X, sumV_X, sumV_X, sumV_X, sumV_X, reportNumber);
        RETURN;
    END IF;

    lows := ARRAY[s.Min_5min_SumV_X, s.Min_1hr_SumV_X, s.Min_1day_SumV_X];
    highs := ARRAY[s.Max_5min_SumV_X, s.Max_1hr_SumV_X, s.Max_1day_SumV_X];
    FOR i IN 1..3 LOOP
        w := windows[i];
        oldStart := trunc(s.Time)::bigint - trunc(s.Time)::bigint % w;
        newStart := trunc(t1)::bigint - trunc(t1)::bigint % w;
        IF oldStart = newStart THEN
            lows[i] := fn_min_float(sumV_X, lows[i]);
            highs[i] := fn_max_float(sumV_X, highs[i]);
        ELSIF s.Time > newStart THEN
            lows[i] := fn_min_float(s.SumV_X, sumV_X);
            highs[i] := fn_max_float(s.SumV_X, sumV_X);
        ELSE
            lows[i] := sumV_X;
            highs[i] := sumV_X;
        END IF;
    END LOOP;
    UPDATE STATISTICAL_SAMPLES x SET Time = t1, Success = statistics_update.success, SumV_1 = statistics_update.sumV_1,
           SumV_X = statistics_update.sumV_X, SumV_X2 = statistics_update.sumV_X2, SumV_X3 = statistics_update.sumV_X3,
           SumV_X4 = statistics_update.sumV_X4, SumV_XIsNonZero = statistics_update.sumV_XIsNonZero,
           SumV_LnAbsX = statistics_update.sumV_LnAbsX, SumV_Ln2AbsX = statistics_update.sumV_Ln2AbsX,
           SumV_Ln3AbsX = statistics_update.sumV_Ln3AbsX, SumV_Ln4AbsX = statistics_update.sumV_Ln4AbsX,
           MinV_X = statistics_update.minV_X, MaxV_X = statistics_update.maxV_X,
           Min_5min_SumV_X = lows[1], Max_5min_SumV_X = highs[1], Min_1hr_SumV_X = lows[2], Max_1hr_SumV_X = highs[2],
           Min_1day_SumV_X = lows[3], Max_1day_SumV_X = highs[3], ReportNumber = statistics_update.reportNumber,
           OriginServerID = NULL, OriginSequence = NULL
     WHERE x.SiteID = statistics_update.siteID AND x.AnalysisID = statistics_update.analysisID
       AND x.PropertyID = statistics_update.propertyID AND x.ComputerID = statistics_update.computerID;
END
$$

-- object: statistics_addSample
{verb} FUNCTION statistics_addSample(siteID integer, analysisID integer, propertyID integer, computerID integer,
    reportNumber bigint, starting smallint, new_Time double precision, new_Success double precision,
    new_SumV_1 double precision, new_SumV_X double precision, new_SumV_X2 double precision,
    new_SumV_X3 double precision, new_SumV_X4 double precision, new_SumV_XIsNonZero double precision,
    new_SumV_LnAbsX double precision, new_SumV_Ln2AbsX double precision, new_SumV_Ln3AbsX double precision,
    new_SumV_Ln4AbsX double precision, new_MinV_X double precision, new_MaxV_X double precision,
    positiveInfinity double precision, negativeInfinity double precision) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    s STATISTICAL_SAMPLES%ROWTYPE;
    sampleInterval double precision;
    tc double precision;
BEGIN
    SELECT * INTO s FROM STATISTICAL_SAMPLES x
     WHERE x.SiteID = statistics_addSample.siteID AND x.AnalysisID = statistics_addSample.analysisID
       AND x.PropertyID = statistics_addSample.propertyID AND x.ComputerID = statistics_addSample.computerID;
    IF s.Time IS NULL THEN
        INSERT INTO STATISTICAL_SAMPLES (SiteID, AnalysisID, PropertyID, ComputerID, Time, Success, SumV_1, SumV_X,
            SumV_X2, SumV_X3, SumV_X4, SumV_XIsNonZero, SumV_LnAbsX, SumV_Ln2AbsX, SumV_Ln3AbsX, SumV_Ln4AbsX, MinV_X,
            MaxV_X, Min_5min_SumV_X, Max_5min_SumV_X, Min_1hr_SumV_X, Max_1hr_SumV_X, Min_1day_SumV_X, Max_1day_SumV_X,
            ReportNumber)
        VALUES (siteID, analysisID, propertyID, computerID, new_Time, new_Success, new_SumV_1, new_SumV_X, new_SumV_X2,
                new_SumV_X3, new_SumV_X4, new_SumV_XIsNonZero, new_SumV_LnAbsX, new_SumV_Ln2AbsX, new_SumV_Ln3AbsX,
                new_SumV_Ln4AbsX, new_MinV_X, new_MaxV_X, new_SumV_X, new_SumV_X, new_SumV_X, new_SumV_X, new_SumV_X,
                new_SumV_X, reportNumber);
        RETURN;
    END IF;
    IF starting <> 0 OR ((SELECT count(*) FROM REPLICATION_SERVERS) > 1 AND reportNumber <> s.ReportNumber + 1) THEN
        UPDATE STATISTICAL_SAMPLES x SET Time = new_Time, Success = new_Success, SumV_1 = new_SumV_1,
               SumV_X = new_SumV_X, SumV_X2 = new_SumV_X2, SumV_X3 = new_SumV_X3, SumV_X4 = new_SumV_X4,
               SumV_XIsNonZero = new_SumV_XIsNonZero, SumV_LnAbsX = new_SumV_LnAbsX, SumV_Ln2AbsX = new_SumV_Ln2AbsX,
               SumV_Ln3AbsX = new_SumV_Ln3AbsX, SumV_Ln4AbsX = new_SumV_Ln4AbsX, MinV_X = new_MinV_X,
               MaxV_X = new_MaxV_X, Min_5min_SumV_X = new_SumV_X, Max_5min_SumV_X = new_SumV_X,
               Min_1hr_SumV_X = new_SumV_X, Max_1hr_SumV_X = new_SumV_X, Min_1day_SumV_X = new_SumV_X,
               Max_1day_SumV_X = new_SumV_X, ReportNumber = statistics_addSample.reportNumber, OriginServerID = NULL,
               OriginSequence = NULL
         WHERE x.SiteID = statistics_addSample.siteID AND x.AnalysisID = statistics_addSample.analysisID
           AND x.PropertyID = statistics_addSample.propertyID AND x.ComputerID = statistics_addSample.computerID;
        RETURN;
    END IF;
    sampleInterval := new_Time - s.Time;
    IF sampleInterval <= 0 THEN
        RETURN;
    END IF;
    PERFORM statistics_ensureBinRangeExists(siteID, analysisID, propertyID, s.Time, new_Time, positiveInfinity,
                                            negativeInfinity);
    tc := (s.Time + new_Time) / 2;
    PERFORM statistics_update(siteID, analysisID, propertyID, computerID, reportNumber, s.Time, tc, s.Time,
                              sampleInterval, s.Success, s.SumV_1, s.SumV_X, s.SumV_X2, s.SumV_X3, s.SumV_X4,
                              s.SumV_XIsNonZero, s.SumV_LnAbsX, s.SumV_Ln2AbsX, s.SumV_Ln3AbsX, s.SumV_Ln4AbsX,
                              s.MinV_X, s.MaxV_X);
    PERFORM statistics_update(siteID, analysisID, propertyID, computerID, reportNumber, tc, new_Time, new_Time,
                              sampleInterval, new_Success, new_SumV_1, new_SumV_X, new_SumV_X2, new_SumV_X3,
                              new_SumV_X4, new_SumV_XIsNonZero, new_SumV_LnAbsX, new_SumV_Ln2AbsX, new_SumV_Ln3AbsX,
                              new_SumV_Ln4AbsX, new_MinV_X, new_MaxV_X);
END
$$

-- object: statistics_addNonSample
{verb} FUNCTION statistics_addNonSample(siteID integer, analysisID integer, propertyID integer, computerID integer,
    reportNumber bigint, startTime double precision, endTime double precision, success double precision,
    sumV_1 double precision, sumV_X double precision, sumV_X2 double precision, sumV_X3 double precision,
    sumV_X4 double precision, sumV_XIsNonZero double precision, sumV_LnAbsX double precision,
    sumV_Ln2AbsX double precision, sumV_Ln3AbsX double precision, sumV_Ln4AbsX double precision,
    minV_X double precision, maxV_X double precision, positiveInfinity double precision,
    negativeInfinity double precision) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    sampleTime double precision;
    first double precision := startTime;
BEGIN
    SELECT x.Time INTO sampleTime FROM STATISTICAL_SAMPLES x
     WHERE x.SiteID = statistics_addNonSample.siteID AND x.AnalysisID = statistics_addNonSample.analysisID
       AND x.PropertyID = statistics_addNonSample.propertyID AND x.ComputerID = statistics_addNonSample.computerID;
    IF sampleTime IS NOT NULL AND first < sampleTime THEN
        first := sampleTime;
    END IF;
    IF endTime - first <= 0 THEN
        RETURN;
    END IF;
    PERFORM statistics_ensureBinRangeExists(siteID, analysisID, propertyID, first, endTime, positiveInfinity,
                                            negativeInfinity);
    PERFORM statistics_update(siteID, analysisID, propertyID, computerID, reportNumber, first, endTime,
                              (first + endTime) / 2, endTime - first, success, sumV_1, sumV_X, sumV_X2, sumV_X3,
                              sumV_X4, sumV_XIsNonZero, sumV_LnAbsX, sumV_Ln2AbsX, sumV_Ln3AbsX, sumV_Ln4AbsX,
                              minV_X, maxV_X);
END
$$

-- object: statistics_extendSample
{verb} FUNCTION statistics_extendSample(siteID integer, analysisID integer, propertyID integer, computerID integer,
    reportNumber bigint, atTime double precision, positiveInfinity double precision, negativeInfinity double precision)
RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    s STATISTICAL_SAMPLES%ROWTYPE;
BEGIN
    SELECT * INTO s FROM STATISTICAL_SAMPLES x
     WHERE x.SiteID = statistics_extendSample.siteID AND x.AnalysisID = statistics_extendSample.analysisID
       AND x.PropertyID = statistics_extendSample.propertyID AND x.ComputerID = statistics_extendSample.computerID;
    IF s.Time IS NOT NULL AND statistics_extendSample.atTime > s.Time THEN
        PERFORM statistics_addSample(siteID, analysisID, propertyID, computerID, reportNumber, 0::smallint,
                                     statistics_extendSample.atTime, s.Success, s.SumV_1, s.SumV_X, s.SumV_X2,
                                     s.SumV_X3, s.SumV_X4, s.SumV_XIsNonZero, s.SumV_LnAbsX, s.SumV_Ln2AbsX,
                                     s.SumV_Ln3AbsX, s.SumV_Ln4AbsX, s.MinV_X, s.MaxV_X, positiveInfinity,
                                     negativeInfinity);
    END IF;
END
$$

-- object: statistics_timewiseAggregateBins
{verb} FUNCTION statistics_timewiseAggregateBins() RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
-- One function call is one transaction; the table lock is held to its end.
DECLARE
    serverID smallint;
BEGIN
    SELECT d.ServerID INTO serverID FROM DBINFO d;
    LOCK TABLE STATISTICAL_BINS IN EXCLUSIVE MODE;
    CREATE TEMP TABLE IF NOT EXISTS statistics_cuts (SiteID integer, AnalysisID integer, PropertyID integer,
                                                     Duration double precision, Cut double precision) ON COMMIT DROP;
    DELETE FROM statistics_cuts;
    INSERT INTO statistics_cuts
    SELECT b.SiteID, b.AnalysisID, b.PropertyID, b.Duration,
           statistics_floorTime(max(b.StartTime + b.Duration) - 2048 * b.Duration, b.Duration)
      FROM STATISTICAL_BINS b
     WHERE b.OriginServerID = serverID AND b.Duration IN (300, 3600, 86400)
     GROUP BY b.SiteID, b.AnalysisID, b.PropertyID, b.Duration
    HAVING count(*) > 2048;

    INSERT INTO STATISTICAL_BINS (SiteID, AnalysisID, PropertyID, StartTime, Duration, IntegralT_SumC_SampleRate,
        IntegralT_SumC_1, IntegralT_SumC_T, IntegralT_SumC_T2, IntegralT_SumC_SampleInterval, IntegralT_SumC_Success,
        IntegralT_SumC_SumV_1, IntegralT_SumC_SumV_X, IntegralT_SumC_SumV_X2, IntegralT_SumC_SumV_X3,
        IntegralT_SumC_SumV_X4, IntegralT_SumC_SumV_T, IntegralT_SumC_SumV_T2, IntegralT_SumC_SumV_TX,
        IntegralT_SumC_SumV_XIsNonZero, IntegralT_SumC_SumV_LnAbsX, IntegralT_SumC_SumV_Ln2AbsX,
        IntegralT_SumC_SumV_Ln3AbsX, IntegralT_SumC_SumV_Ln4AbsX, IntegralT_SumC_SumV_TXIsNonZero,
        IntegralT_SumC_SumV_T2XIsNonZero, IntegralT_SumC_SumV_TLnAbsX, MinT_MinC_MinV_X, MaxT_MaxC_MaxV_X,
        MinT_MinC_SumV_X, MaxT_MaxC_SumV_X, MinT_SumC_SumV_X, MaxT_SumC_SumV_X, OriginServerID)
    SELECT b.SiteID, b.AnalysisID, b.PropertyID, statistics_floorTime(b.StartTime, b.Duration),
           CASE WHEN b.Duration = 300 THEN 3600 ELSE 86400 END,
           sum(b.IntegralT_SumC_SampleRate), sum(b.IntegralT_SumC_1), sum(b.IntegralT_SumC_T),
           sum(b.IntegralT_SumC_T2), sum(b.IntegralT_SumC_SampleInterval), sum(b.IntegralT_SumC_Success),
           sum(b.IntegralT_SumC_SumV_1), sum(b.IntegralT_SumC_SumV_X), sum(b.IntegralT_SumC_SumV_X2),
           sum(b.IntegralT_SumC_SumV_X3), sum(b.IntegralT_SumC_SumV_X4), sum(b.IntegralT_SumC_SumV_T),
           sum(b.IntegralT_SumC_SumV_T2), sum(b.IntegralT_SumC_SumV_TX), sum(b.IntegralT_SumC_SumV_XIsNonZero),
           sum(b.IntegralT_SumC_SumV_LnAbsX), sum(b.IntegralT_SumC_SumV_Ln2AbsX), sum(b.IntegralT_SumC_SumV_Ln3AbsX),
           sum(b.IntegralT_SumC_SumV_Ln4AbsX), sum(b.IntegralT_SumC_SumV_TXIsNonZero),
           sum(b.IntegralT_SumC_SumV_T2XIsNonZero), sum(b.IntegralT_SumC_SumV_TLnAbsX),
           min(b.MinT_MinC_MinV_X), max(b.MaxT_MaxC_MaxV_X), min(b.MinT_MinC_SumV_X), max(b.MaxT_MaxC_SumV_X),
           min(b.MinT_SumC_SumV_X), max(b.MaxT_SumC_SumV_X), serverID
      FROM STATISTICAL_BINS b
      JOIN statistics_cuts c ON c.SiteID = b.SiteID AND c.AnalysisID = b.AnalysisID AND c.PropertyID = b.PropertyID
                            AND c.Duration = b.Duration
     WHERE b.OriginServerID = serverID AND b.StartTime < c.Cut AND b.Duration <> 86400
     GROUP BY b.SiteID, b.AnalysisID, b.PropertyID, statistics_floorTime(b.StartTime, b.Duration), b.Duration;

    DELETE FROM STATISTICAL_BINS b USING statistics_cuts c
     WHERE b.OriginServerID = serverID AND c.SiteID = b.SiteID AND c.AnalysisID = b.AnalysisID
       AND c.PropertyID = b.PropertyID AND c.Duration = b.Duration AND b.StartTime < c.Cut;
END
$$

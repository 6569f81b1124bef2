-- Layout 3 of a plan file: the day's bars read gate by gate from the index
-- alone, without a look into the table for each bar.
CREATE INDEX IF NOT EXISTS TimeBarsByDayGateFull
    ON TimeBars (TimeBarStartDate, GateID, FlightID, TimebarStartTime, TimebarEndTime);

PRAGMA user_version = 3;

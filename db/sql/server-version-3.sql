-- Layout 3 of a server plan: the day's bars read from the index alone.
CREATE INDEX IF NOT EXISTS TimeBarsByDayGateFull
    ON TimeBars (TimeBarStartDate, GateID, FlightID, TimebarStartTime, TimebarEndTime);

INSERT INTO PlanVersion (Version) VALUES (3);

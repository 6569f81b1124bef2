-- The plan's core rule, kept by the file itself whoever writes: no two bars
-- of one gate on one day overlap (bars that only touch are allowed), and a
-- flight holds at most one bar. Bars stored before the rule are left as they
-- are; only new breaks are refused.

CREATE TRIGGER IF NOT EXISTS TimeBarsNoOverlapAdded BEFORE INSERT ON TimeBars
WHEN EXISTS (SELECT 1 FROM TimeBars
             WHERE TimeBarStartDate = NEW.TimeBarStartDate AND GateID = NEW.GateID
               AND TimebarStartTime < NEW.TimebarEndTime AND TimebarEndTime > NEW.TimebarStartTime)
BEGIN
    SELECT RAISE(ABORT, 'The gate is taken at that time by another bar.');
END;

CREATE TRIGGER IF NOT EXISTS TimeBarsNoOverlapChanged
BEFORE UPDATE OF TimeBarStartDate, GateID, TimebarStartTime, TimebarEndTime ON TimeBars
WHEN EXISTS (SELECT 1 FROM TimeBars
             WHERE TimeBarStartDate = NEW.TimeBarStartDate AND GateID = NEW.GateID
               AND TimeBarID <> NEW.TimeBarID
               AND TimebarStartTime < NEW.TimebarEndTime AND TimebarEndTime > NEW.TimebarStartTime)
BEGIN
    SELECT RAISE(ABORT, 'The gate is taken at that time by another bar.');
END;

CREATE TRIGGER IF NOT EXISTS TimeBarsOnePerFlightAdded BEFORE INSERT ON TimeBars
WHEN NEW.FlightID <> 0 AND EXISTS (SELECT 1 FROM TimeBars WHERE FlightID = NEW.FlightID)
BEGIN
    SELECT RAISE(ABORT, 'The flight has a bar already.');
END;

CREATE TRIGGER IF NOT EXISTS TimeBarsOnePerFlightChanged BEFORE UPDATE OF FlightID ON TimeBars
WHEN NEW.FlightID <> 0
 AND EXISTS (SELECT 1 FROM TimeBars WHERE FlightID = NEW.FlightID AND TimeBarID <> NEW.TimeBarID)
BEGIN
    SELECT RAISE(ABORT, 'The flight has a bar already.');
END;

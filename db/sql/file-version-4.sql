-- Layout 4 of a plan file: the file refuses, whoever writes, every row the
-- program could not show or keep right. A bar lies on a gate and belongs to
-- a flight that both exist, starts and ends on one day (both day numbers
-- present), and runs forward within that day: minute 0 to minute 1440. A
-- flight links to no bar (0) or to a bar that exists; erasing a bar unlinks
-- its flights. A gate or a flight that holds a bar stays.
--
-- Rows stored before this layout stay as they are: an update is judged only
-- by the rules whose values it changes, so the first start's date shift
-- (both days of every bar moved alike) passes an older bar unchanged in
-- shape, and the program's writes (a bar inserted before its flight is
-- linked, deleted before its flight is unlinked) pass as they come.

CREATE TRIGGER IF NOT EXISTS TimeBarsRulesAdded BEFORE INSERT ON TimeBars
BEGIN
    SELECT RAISE(ABORT, 'A bar must lie on a gate that exists.')
     WHERE NOT EXISTS (SELECT 1 FROM Gates WHERE GateID = NEW.GateID);
    SELECT RAISE(ABORT, 'A bar must belong to a flight that exists.')
     WHERE NOT EXISTS (SELECT 1 FROM Flights WHERE FlightID = NEW.FlightID);
    SELECT RAISE(ABORT, 'A bar must have a start day and an end day.')
     WHERE typeof(NEW.TimeBarStartDate) <> 'integer' OR typeof(NEW.TimebarEndDate) <> 'integer';
    SELECT RAISE(ABORT, 'A bar must start and end on the same day.')
     WHERE NEW.TimeBarStartDate <> NEW.TimebarEndDate;
    SELECT RAISE(ABORT, 'A bar must have a start time and an end time.')
     WHERE typeof(NEW.TimebarStartTime) <> 'integer' OR typeof(NEW.TimebarEndTime) <> 'integer';
    SELECT RAISE(ABORT, 'A bar must start before it ends.')
     WHERE NEW.TimebarStartTime >= NEW.TimebarEndTime;
    SELECT RAISE(ABORT, 'A bar must lie within its day, from minute 0 to minute 1440.')
     WHERE NEW.TimebarStartTime < 0 OR NEW.TimebarEndTime > 1440;
END;

CREATE TRIGGER IF NOT EXISTS TimeBarsRulesChanged BEFORE UPDATE ON TimeBars
BEGIN
    SELECT RAISE(ABORT, 'A bar must lie on a gate that exists.')
     WHERE NEW.GateID IS NOT OLD.GateID
       AND NOT EXISTS (SELECT 1 FROM Gates WHERE GateID = NEW.GateID);
    SELECT RAISE(ABORT, 'A bar must belong to a flight that exists.')
     WHERE NEW.FlightID IS NOT OLD.FlightID
       AND NOT EXISTS (SELECT 1 FROM Flights WHERE FlightID = NEW.FlightID);
    -- Days moved alike (the first start's shift) keep the bar's shape.
    SELECT RAISE(ABORT, 'A bar must have a start day and an end day.')
     WHERE (NEW.TimebarEndDate - NEW.TimeBarStartDate) IS NOT
           (OLD.TimebarEndDate - OLD.TimeBarStartDate)
       AND (typeof(NEW.TimeBarStartDate) <> 'integer' OR typeof(NEW.TimebarEndDate) <> 'integer');
    SELECT RAISE(ABORT, 'A bar must start and end on the same day.')
     WHERE (NEW.TimebarEndDate - NEW.TimeBarStartDate) IS NOT
           (OLD.TimebarEndDate - OLD.TimeBarStartDate)
       AND NEW.TimeBarStartDate <> NEW.TimebarEndDate;
    SELECT RAISE(ABORT, 'A bar must have a start time and an end time.')
     WHERE (NEW.TimebarStartTime IS NOT OLD.TimebarStartTime
            OR NEW.TimebarEndTime IS NOT OLD.TimebarEndTime)
       AND (typeof(NEW.TimebarStartTime) <> 'integer' OR typeof(NEW.TimebarEndTime) <> 'integer');
    SELECT RAISE(ABORT, 'A bar must start before it ends.')
     WHERE (NEW.TimebarStartTime IS NOT OLD.TimebarStartTime
            OR NEW.TimebarEndTime IS NOT OLD.TimebarEndTime)
       AND NEW.TimebarStartTime >= NEW.TimebarEndTime;
    SELECT RAISE(ABORT, 'A bar must lie within its day, from minute 0 to minute 1440.')
     WHERE (NEW.TimebarStartTime IS NOT OLD.TimebarStartTime
            OR NEW.TimebarEndTime IS NOT OLD.TimebarEndTime)
       AND (NEW.TimebarStartTime < 0 OR NEW.TimebarEndTime > 1440);
    SELECT RAISE(ABORT, 'The number of a bar that a flight links to cannot change.')
     WHERE NEW.TimeBarID IS NOT OLD.TimeBarID
       AND EXISTS (SELECT 1 FROM Flights WHERE FlightTimebarID = OLD.TimeBarID);
END;

-- An erased bar leaves no flight linked to it.
CREATE TRIGGER IF NOT EXISTS TimeBarsUnlinkRemoved AFTER DELETE ON TimeBars
BEGIN
    UPDATE Flights SET FlightTimebarID = 0 WHERE FlightTimebarID = OLD.TimeBarID;
END;

CREATE TRIGGER IF NOT EXISTS FlightsRulesAdded BEFORE INSERT ON Flights
BEGIN
    SELECT RAISE(ABORT, 'A flight must link to no bar (0) or to a bar that exists.')
     WHERE typeof(NEW.FlightTimebarID) <> 'integer'
        OR (NEW.FlightTimebarID <> 0
            AND NOT EXISTS (SELECT 1 FROM TimeBars WHERE TimeBarID = NEW.FlightTimebarID));
END;

CREATE TRIGGER IF NOT EXISTS FlightsRulesChanged BEFORE UPDATE ON Flights
BEGIN
    SELECT RAISE(ABORT, 'A flight must link to no bar (0) or to a bar that exists.')
     WHERE NEW.FlightTimebarID IS NOT OLD.FlightTimebarID
       AND (typeof(NEW.FlightTimebarID) <> 'integer'
            OR (NEW.FlightTimebarID <> 0
                AND NOT EXISTS (SELECT 1 FROM TimeBars WHERE TimeBarID = NEW.FlightTimebarID)));
    SELECT RAISE(ABORT, 'The number of a flight that holds a bar cannot change.')
     WHERE NEW.FlightID IS NOT OLD.FlightID
       AND EXISTS (SELECT 1 FROM TimeBars WHERE FlightID = OLD.FlightID);
END;

CREATE TRIGGER IF NOT EXISTS FlightsKeptWithBar BEFORE DELETE ON Flights
WHEN EXISTS (SELECT 1 FROM TimeBars WHERE FlightID = OLD.FlightID)
BEGIN
    SELECT RAISE(ABORT, 'A flight that holds a bar cannot be deleted.');
END;

CREATE TRIGGER IF NOT EXISTS GatesKeptWithBars BEFORE DELETE ON Gates
WHEN EXISTS (SELECT 1 FROM TimeBars WHERE GateID = OLD.GateID)
BEGIN
    SELECT RAISE(ABORT, 'A gate that holds bars cannot be deleted.');
END;

CREATE TRIGGER IF NOT EXISTS GatesNumberKept BEFORE UPDATE OF GateID ON Gates
WHEN NEW.GateID IS NOT OLD.GateID AND EXISTS (SELECT 1 FROM TimeBars WHERE GateID = OLD.GateID)
BEGIN
    SELECT RAISE(ABORT, 'The number of a gate that holds bars cannot change.');
END;

PRAGMA user_version = 4;

UPDATE Flights SET FlightGateInTime = 520, FlightGateOutTime = -2147483648;
